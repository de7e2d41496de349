import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Badge, Button, IconButton, StatusPill } from "./Button";
import { Icon } from "./Icon";
import { ICONS } from "./icons";

describe("Icon", () => {
  it("draws every stroke of its icon in the shared frame", () => {
    const { container } = render(<Icon name="settings" size="lg" />);
    const svg = container.querySelector("svg")!;
    expect(
      ["viewBox", "fill", "stroke", "stroke-linecap", "stroke-linejoin", "focusable"].map((name) => svg.getAttribute(name)),
    ).toEqual(["0 0 24 24", "none", "currentColor", "round", "round", "false"]);
    expect(svg.querySelectorAll("path")).toHaveLength(ICONS.settings.length);
  });

  it("is hidden from assistive technology without a label and an image with one", () => {
    const { container } = render(
      <>
        <Icon name="info" />
        <Icon name="warning" label="Attenzione" />
        <Icon name="toString" />
      </>,
    );
    const [plain, labelled, unknown] = container.querySelectorAll("svg");
    expect(plain!.getAttribute("aria-hidden")).toBe("true");
    expect(screen.getByRole("img", { name: "Attenzione" })).toBe(labelled);
    expect(unknown!.querySelectorAll("path")).toHaveLength(0);
  });
});

describe("Button", () => {
  it("is disabled and shows the spinner while busy, keeping its label", () => {
    render(
      <Button variant="primary" icon="download" busy disabled={false}>
        Installa
      </Button>,
    );
    const button = screen.getByRole<HTMLButtonElement>("button", { name: "Installa" });
    expect(button.disabled).toBe(true);
    expect(button.getAttribute("aria-busy")).toBe("true");
    expect(button.querySelector(".hvt-spinner")).not.toBeNull();
    expect(button.querySelector(".hvt-icon")).toBeNull();
    expect(button.querySelector(".hvt-button__label")!.textContent).toBe("Installa");
  });

  it("passes further properties on, its own taking precedence", () => {
    const onClick = vi.fn();
    render(
      <Button className="mine" aria-label="Scarica Faro" onClick={onClick} size="lg" fullWidth icon="download">
        Scarica
      </Button>,
    );
    const button = screen.getByRole<HTMLButtonElement>("button", { name: "Scarica Faro" });
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledOnce();
    expect(button.classList.contains("mine")).toBe(false);
    expect(button.type).toBe("button");
    expect(button.hasAttribute("aria-busy")).toBe(false);
    expect(button.querySelector(".hvt-icon--sm")).not.toBeNull();
  });
});

describe("IconButton", () => {
  it.each([
    ["sm", "hvt-icon--md"],
    ["md", "hvt-icon--md"],
    ["lg", "hvt-icon--lg"],
  ] as const)("of size %s draws its icon with %s, named and titled by its label", (size, iconClass) => {
    render(<IconButton icon="close" label="Chiudi" size={size} pressed={false} />);
    const button = screen.getByRole("button", { name: "Chiudi" });
    expect(button.getAttribute("title")).toBe("Chiudi");
    expect(button.getAttribute("aria-pressed")).toBe("false");
    expect(button.querySelector(`.${iconClass}`)).not.toBeNull();
  });
});

describe("Badge and StatusPill", () => {
  it("show a small icon before the text", () => {
    const { container } = render(
      <>
        <Badge icon="star">Nuovo</Badge>
        <StatusPill tone="success" icon="check-circle" label="Installato" />
      </>,
    );
    for (const [element, text] of [...container.children].map((node, i) => [node, ["Nuovo", "Installato"][i]] as const)) {
      expect(element.firstElementChild!.tagName.toLowerCase()).toBe("svg");
      expect(element.textContent).toBe(text);
    }
  });
});
