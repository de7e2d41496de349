import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { announcement } from "../testFixtures";
import { fakeReducedMotion, renderWithI18n } from "../testUtils";
import { AnnouncementCard } from "./AnnouncementCard";
import { HeroCarousel } from "./HeroCarousel";

const slides = ["uno", "due", "tre"].map((id) => announcement({ announcement_id: id, title: `Annuncio ${id}` }));
const productHref = (id: string) => `#/product/${id}`;
let motion: ReturnType<typeof fakeReducedMotion>;

beforeEach(() => {
  vi.useFakeTimers();
  motion = fakeReducedMotion(false);
});
afterEach(() => {
  vi.useRealTimers();
  motion.restore();
});

function carousel(list = slides, onOpenLink = vi.fn()) {
  return renderWithI18n(<HeroCarousel slides={list} productHref={productHref} onOpenLink={onOpenLink} />);
}
const shownTitle = () => document.querySelector(".hvt-hero__slide:not([hidden]) h2")!.textContent;
const hero = () => screen.getByRole("region", { name: "In evidenza" });
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("HeroCarousel", () => {
  it("advances every 8 s, wrapping, and keeps its timer when the user moves between slides", () => {
    carousel();
    expect(hero().getAttribute("data-rotating")).toBe("true");
    wait(7999);
    expect(shownTitle()).toBe("Annuncio uno");
    wait(1);
    expect(shownTitle()).toBe("Annuncio due");
    wait(4000);
    fireEvent.click(screen.getByRole("button", { name: "Vai all'annuncio 1" }));
    wait(4000);
    expect(shownTitle()).toBe("Annuncio due");
    wait(16_000);
    expect(shownTitle()).toBe("Annuncio uno");
  });

  it("stops while hovered and starts again with a full interval when the pointer leaves", () => {
    carousel();
    wait(6000);
    fireEvent.pointerEnter(hero());
    wait(20_000);
    expect(hero().getAttribute("data-rotating")).toBe("false");
    expect(hero().querySelector(".hvt-hero__slides")!.getAttribute("aria-live")).toBe("polite");
    fireEvent.pointerLeave(hero());
    wait(7999);
    expect(shownTitle()).toBe("Annuncio uno");
    wait(1);
    expect(shownTitle()).toBe("Annuncio due");
  });

  it("stays stopped while the focus moves inside and starts when it leaves", () => {
    carousel();
    const next = screen.getByRole("button", { name: "Annuncio successivo" });
    const dot = screen.getByRole("button", { name: "Vai all'annuncio 3" });
    fireEvent.focus(next);
    fireEvent.blur(next, { relatedTarget: dot });
    fireEvent.focus(dot);
    wait(10_000);
    expect(shownTitle()).toBe("Annuncio uno");
    fireEvent.blur(dot, { relatedTarget: document.body });
    wait(8000);
    expect(shownTitle()).toBe("Annuncio due");
  });

  it("goes back from the first slide to the last with the arrow keys and the buttons, and can be paused", () => {
    carousel();
    fireEvent.keyDown(screen.getByRole("button", { name: "Annuncio successivo" }), { key: "ArrowLeft" });
    expect(shownTitle()).toBe("Annuncio tre");
    fireEvent.click(screen.getByRole("button", { name: "Annuncio successivo" }));
    expect(shownTitle()).toBe("Annuncio uno");
    expect(screen.getByRole("button", { name: "Vai all'annuncio 1" }).getAttribute("aria-current")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Ferma lo scorrimento automatico" }));
    expect(screen.getByRole("button", { name: "Riprendi lo scorrimento automatico" })).toBeTruthy();
    wait(30_000);
    expect(shownTitle()).toBe("Annuncio uno");
  });

  it("with reduced motion neither rotates nor offers pausing, but still moves on request", () => {
    motion.set(true);
    carousel();
    wait(30_000);
    expect(shownTitle()).toBe("Annuncio uno");
    expect(screen.queryByRole("button", { name: "Ferma lo scorrimento automatico" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Annuncio successivo" }));
    expect(shownTitle()).toBe("Annuncio due");
  });

  it("with one slide has no controls, no dots, no rotation and announces changes politely", () => {
    carousel(slides.slice(0, 1));
    expect(screen.queryAllByRole("button")).toEqual([]);
    expect(hero().getAttribute("data-rotating")).toBe("false");
    expect(hero().querySelector(".hvt-hero__slides")!.getAttribute("aria-live")).toBe("polite");
    expect(screen.getByRole("group", { name: "1 di 1" })).toBeTruthy();
  });

  it("shows the last slide when the list shrinks below the current one, and nothing without slides", () => {
    const { rerender } = carousel();
    fireEvent.click(screen.getByRole("button", { name: "Vai all'annuncio 3" }));
    rerender(<HeroCarousel slides={slides.slice(0, 2)} productHref={productHref} onOpenLink={() => {}} />);
    expect(shownTitle()).toBe("Annuncio due");
    rerender(<HeroCarousel slides={[]} productHref={productHref} onOpenLink={() => {}} />);
    expect(document.querySelector(".hvt-hero")).toBeNull();
  });
});

describe("AnnouncementCard", () => {
  it.each([
    [null, null],
    [{ kind: "product", product_id: "demo-faro-eq" }, "link"],
    [{ kind: "external", url: "https://harventa.example/news" }, "button"],
  ] as const)("with the link %j offers %s", (link, offered) => {
    vi.useRealTimers();
    const onOpenLink = vi.fn();
    renderWithI18n(<AnnouncementCard announcement={announcement({ link })} productHref={productHref} onOpenLink={onOpenLink} />);
    expect(document.querySelector(".hvt-announcement__meta")!.textContent).toMatch(/^Nuovo prodottoPubblicato il 20 ott 2026$/);
    const product = screen.queryByRole("link", { name: "Scopri il prodotto" });
    const external = screen.queryByRole("button", { name: "Apri la pagina" });
    expect([product && "link", external && "button"].find(Boolean) ?? null).toBe(offered);
    if (product) expect(product.getAttribute("href")).toBe("#/product/demo-faro-eq");
    if (external) {
      fireEvent.click(external);
      expect(onOpenLink).toHaveBeenCalledWith("https://harventa.example/news");
    }
  });
});
