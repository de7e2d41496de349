import { fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { renderWithI18n } from "../testUtils";
import { AppShell, type AppShellProps } from "./AppShell";
import { Section } from "./blocks";
import { Profile } from "./Profile";

const navItems = [
  { id: "home", label: "Home", href: "#/", icon: "home" as const },
  { id: "downloads", label: "Download", href: "#/downloads", badge: "2" },
];
const bottomItems = [{ id: "account", label: "Account", href: "#/account" }];

function shell(props: Partial<AppShellProps> = {}) {
  return renderWithI18n(
    <AppShell productName="HARVENTA DESKTOP" navItems={navItems} bottomItems={bottomItems} activeId="home" {...props}>
      <p>schermata</p>
    </AppShell>,
  );
}

const pills = () => [...document.querySelectorAll(".hvt-nav__pill")].map((pill) => pill.getAttribute("data-visible"));

afterEach(() => {
  window.location.hash = "";
});

describe("AppShell", () => {
  it("with the launcher theme: ambient lights, glass navigation and toolbar, one pill per list on the active item", () => {
    shell({ theme: "launcher", toolbar: <span>cerca</span>, activeId: "account" });
    expect(document.querySelector(".hvt-ambient")!.getAttribute("aria-hidden")).toBe("true");
    expect(screen.getByRole("navigation", { name: "Navigazione principale" }).hasAttribute("data-glass")).toBe(true);
    expect(document.querySelector("header.hvt-toolbar")!.hasAttribute("data-glass")).toBe(true);
    // Only the bottom list holds the active item.
    expect(pills()).toEqual(["false", "true"]);
    expect(screen.getByRole("link", { name: "Account" }).getAttribute("aria-current")).toBe("page");
  });

  it("with another theme: no ambient, plain navigation and toolbar, no pill", () => {
    shell({ theme: "plain", toolbar: <span>cerca</span> });
    expect(document.querySelector(".hvt-ambient")).toBeNull();
    expect(screen.getByRole("navigation").hasAttribute("data-glass")).toBe(false);
    expect(document.querySelector(".hvt-toolbar")!.hasAttribute("data-glass")).toBe(false);
    expect(pills()).toEqual([]);
  });

  it("shows the badge, the banner and the placeholder declaration of synthetic data, and the footer only when given", () => {
    const { rerender } = shell({ syntheticData: true });
    expect(screen.getByRole("note").textContent).toContain("DATI SINTETICI");
    expect(document.querySelector(".hvt-shell")!.getAttribute("data-placeholders")).toBe("declared");
    expect(screen.getByRole("link", { name: "Download 2" })).toBeTruthy();
    expect(document.querySelector(".hvt-nav__footer")).toBeNull();
    rerender(<AppShell productName="HARVENTA DESKTOP" navItems={navItems} footer="Versione 1.0.1" />);
    expect(screen.queryByRole("note")).toBeNull();
    expect(document.querySelector(".hvt-shell")!.hasAttribute("data-placeholders")).toBe(false);
    expect(document.querySelector(".hvt-nav__footer")!.textContent).toBe("Versione 1.0.1");
  });

  it("moves the focus to the main region through the skip link without touching the location", () => {
    window.location.hash = "#/catalog";
    shell();
    const main = screen.getByRole("main");
    expect([main.id, main.tabIndex, main.hasAttribute("data-scroll-root")]).toEqual(["hvt-main", -1, true]);
    const skip = screen.getByRole("link", { name: "Vai al contenuto" });
    expect(skip.getAttribute("href")).toBe("#hvt-main");
    const click = fireEvent.click(skip);
    expect(click).toBe(false);
    expect(document.activeElement).toBe(main);
    expect(window.location.hash).toBe("#/catalog");
  });
});

describe("Section and Profile", () => {
  it("a section with only a description has no header", () => {
    const { container } = renderWithI18n(<Section description="Solo testo">corpo</Section>);
    expect(container.querySelector("header")).toBeNull();
    expect(container.textContent).toBe("corpo");
  });

  it("shows the initials of a name, the user icon without one, and is named by its title", () => {
    const { rerender } = renderWithI18n(<Profile name="mario  de rossi" title="Mario" />);
    expect(document.querySelector(".hvt-profile__avatar")!.textContent).toBe("MD");
    expect(screen.getByRole("region", { name: "Mario" })).toBeTruthy();
    rerender(<Profile title="Accedi" />);
    const avatar = document.querySelector(".hvt-profile__avatar")!;
    expect([avatar.textContent, avatar.querySelector("svg") !== null]).toEqual(["", true]);
  });
});
