import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Badge, Button, IconButton, StatusPill } from "./Button";
import { Icon } from "./Icon";
import { ICONS } from "./icons";

describe("Icon", () => {
  it("draws 41 icons of one to nine strokes in the shared frame", () => {
    expect(Object.keys(ICONS)).toHaveLength(41);
    for (const strokes of Object.values(ICONS)) expect(strokes.length).toBeGreaterThanOrEqual(1);
    for (const strokes of Object.values(ICONS)) expect(strokes.length).toBeLessThanOrEqual(9);
    const { container } = render(<Icon name="settings" size="lg" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("class")).toBe("hvt-icon hvt-icon--lg");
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
    expect(button.className).toBe("hvt-button hvt-button--secondary hvt-button--lg hvt-button--full");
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
    expect(button.className).toBe(`hvt-icon-button hvt-button--ghost hvt-icon-button--${size}`);
    expect(button.querySelector(`.${iconClass}`)).not.toBeNull();
  });
});

describe("Badge and StatusPill", () => {
  it("carry their tone's class and a small icon before the text", () => {
    const { container } = render(
      <>
        <Badge icon="star">Nuovo</Badge>
        <StatusPill tone="success" icon="check-circle" label="Installato" />
      </>,
    );
    const [badge, pill] = container.children;
    expect(badge!.className).toBe("hvt-badge hvt-badge--neutral");
    expect(pill!.className).toBe("hvt-status hvt-status--success");
    expect(pill!.firstElementChild!.getAttribute("class")).toBe("hvt-icon hvt-icon--sm");
    expect(pill!.textContent).toBe("Installato");
  });
});
