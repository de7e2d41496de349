import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setMotion } from "../appearance/motion";
import { displacementPixels } from "./displacementMap";
import { trackGlass } from "./glass";
import { createNavPill } from "./navPill";
import { trackPress } from "./press";
import { installRefractionFilter } from "./refraction";
import { SCROLL_SETTLE_MS, trackScrolling } from "./scrolling";
import { createSpring, frameStep, PRESS_SPRING, stepSpring, type SpringValue } from "./spring";
import { trackTilt } from "./tilt";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance", "setTimeout"] });
  setMotion("full");
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.replaceChildren();
  document.documentElement.removeAttribute("data-motion");
  document.documentElement.removeAttribute("style");
  document.documentElement.removeAttribute("data-painting");
  document.documentElement.removeAttribute("data-scrolling");
});

/** Places an element's box in the viewport (jsdom lays nothing out). */
function placeAt(element: Element, left: number, top: number, width: number, height: number) {
  element.getBoundingClientRect = () =>
    ({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top }) as DOMRect;
  Object.defineProperties(element, { offsetWidth: { value: width }, offsetHeight: { value: height } });
}

function pointer(type: string, target: EventTarget, init: PointerEventInit & { relatedTarget?: EventTarget | null } = {}) {
  const event = new MouseEvent(type, { bubbles: true, clientX: init.clientX, clientY: init.clientY, relatedTarget: init.relatedTarget ?? null });
  Object.defineProperty(event, "pointerType", { value: init.pointerType ?? "mouse" });
  target.dispatchEvent(event);
}

const html = (markup: string) => {
  document.body.innerHTML = markup;
  return document.body;
};

describe("spring", () => {
  it("limits a frame's step to 32 ms and uses 16 ms when no time has passed", () => {
    expect([frameStep(0), frameStep(-3), frameStep(10), frameStep(1000)]).toEqual([0.016, 0.016, 0.01, 0.032]);
  });

  it("snaps onto its target once it has settled", () => {
    const value: SpringValue = { position: 0, velocity: 0, target: 1 };
    let frames = 0;
    while (stepSpring(value, PRESS_SPRING, 0.016)) frames += 1;
    expect(value).toEqual({ position: 1, velocity: 0, target: 1 });
    expect(frames).toBeGreaterThan(10);
    expect(stepSpring({ position: 2, velocity: 0, target: 2 }, PRESS_SPRING, 0.016)).toBe(false);
  });

  it("schedules frames only while a value moves, ignoring names it does not hold", () => {
    const positions: Record<string, number>[] = [];
    const spring = createSpring(["x"], PRESS_SPRING, (at) => positions.push(at));
    spring.jump({ x: 1 });
    expect(positions).toEqual([{ x: 1 }]);
    spring.set({ x: 0.5, nope: 3 } as { x: number });
    vi.advanceTimersByTime(5000);
    expect(positions.at(-1)).toEqual({ x: 0.5 });
    const settledAfter = positions.length;
    vi.advanceTimersByTime(1000);
    expect(positions).toHaveLength(settledAfter);
  });

  it("jumps to its targets in one call under reduced motion", () => {
    setMotion("reduced");
    const positions: Record<string, number>[] = [];
    const spring = createSpring(["x", "y"], PRESS_SPRING, (at) => positions.push(at));
    spring.set({ x: 3 });
    expect(positions).toEqual([{ x: 3, y: 0 }]);
    vi.advanceTimersByTime(1000);
    expect(positions).toHaveLength(1);
  });
});

describe("displacement map", () => {
  // In a 5 × 5 map: the centre and inner pixels stay neutral, edges push fully
  // along their normal, corners along the diagonal with the curve's overshoot.
  it.each([
    [2, 2, 128, 128],
    [1, 2, 128, 128],
    [0, 2, 255, 128],
    [4, 2, 1, 128],
    [2, 0, 128, 255],
    [2, 4, 128, 1],
    [0, 0, 188, 188],
    [4, 4, 68, 68],
  ])("pixel (%d, %d) is red %d, green %d", (i, j, red, green) => {
    const pixels = displacementPixels(5);
    const at = (j * 5 + i) * 4;
    expect([...pixels.slice(at, at + 4)]).toEqual([red, green, 128, 255]);
  });
});

describe("refraction filter", () => {
  it("is added once, scaled by the root's refraction token", () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    document.documentElement.style.setProperty("--hvt-glass-refraction", "46");
    installRefractionFilter(document);
    installRefractionFilter(document);
    expect(document.querySelectorAll("#hvt-refract")).toHaveLength(1);
    const holder = document.querySelector("svg.hvt-filter-defs")!;
    expect(holder.getAttribute("aria-hidden")).toBe("true");
    const [image, displacement] = holder.querySelector("filter")!.children;
    expect(image!.tagName).toBe("feImage");
    expect(image!.getAttribute("result")).toBe("map");
    expect(["in", "in2", "scale", "xChannelSelector", "yChannelSelector"].map((name) => displacement!.getAttribute(name))).toEqual([
      "SourceGraphic",
      "map",
      "46",
      "R",
      "G",
    ]);
  });
});

describe("glass tracking", () => {
  it("turns the rim's highlight to the pointer and centres the caustic on it, in one frame", () => {
    const body = html(
      '<div data-glass><span class="hvt-glass__rim"><i></i></span><span class="hvt-glass__caustic"></span></div>',
    );
    const surface = body.firstElementChild!;
    placeAt(surface, 100, 100, 200, 100);
    const stop = trackGlass(document);
    pointer("pointermove", surface, { clientX: 300, clientY: 150 });
    pointer("pointermove", surface, { clientX: 200, clientY: 250 });
    vi.advanceTimersByTime(20);
    expect(surface.querySelector("i")!.style.transform).toBe("rotate(180.0deg)");
    expect((surface.lastElementChild as HTMLElement).style.transform).toBe("translate3d(100px, 150px, 0) translate(-50%, -50%)");
    stop();
  });

  it("stands still under reduced motion", () => {
    const body = html('<div data-glass><span class="hvt-glass__rim"><i></i></span></div>');
    placeAt(body.firstElementChild!, 0, 0, 100, 100);
    setMotion("reduced");
    const stop = trackGlass(document);
    pointer("pointermove", body, { clientX: 10, clientY: 10 });
    vi.advanceTimersByTime(20);
    expect(body.querySelector("i")!.style.transform).toBe("");
    stop();
  });
});

describe("tilt", () => {
  const card = (tilt: string, inner = "") => {
    const body = html(`<div data-tilt="${tilt}">${inner}</div>`);
    const element = body.firstElementChild as HTMLElement;
    placeAt(element, 0, 0, 200, 100);
    element.style.setProperty("--hvt-tilt-max", "5");
    element.style.setProperty("--hvt-perspective", "900px");
    return element;
  };

  it("rotates a card towards the mouse and returns it to rest when the pointer leaves", () => {
    const element = card("", '<span data-tilt-light></span><span data-tilt-depth="10" data-tilt-rotate="4"></span>');
    const stop = trackTilt(document);
    pointer("pointermove", element, { clientX: 200, clientY: 0 });
    vi.advanceTimersByTime(3000);
    expect(element.style.transform).toBe("perspective(900px) rotateX(2.50deg) rotateY(2.50deg)");
    const [light, layer] = element.children as unknown as HTMLElement[];
    expect(light!.style.transform).toBe("translate3d(200px, 0px, 0) translate(-50%, -50%)");
    expect(light!.style.opacity).toBe("1");
    expect(layer!.style.transform).toBe("perspective(900px) translate3d(5.0px, -5.0px, 0) rotateX(2.00deg) rotateY(2.00deg)");
    pointer("pointerleave", document.documentElement);
    vi.advanceTimersByTime(3000);
    expect([element.style.transform, light!.style.transform, light!.style.opacity, layer!.style.transform]).toEqual(["", "", "", ""]);
    stop();
  });

  it("never rotates a stage, whose layers still shift", () => {
    const element = card("stage", '<span data-tilt-depth="-20"></span>');
    const stop = trackTilt(document);
    pointer("pointermove", element, { clientX: 0, clientY: 100 });
    vi.advanceTimersByTime(3000);
    expect(element.style.transform).toBe("");
    expect((element.firstElementChild as HTMLElement).style.transform).toBe("perspective(900px) translate3d(10.0px, -10.0px, 0)");
    stop();
  });

  it("ignores pens and touch, and a card without light, layers or limit", () => {
    const plain = card("stage");
    const stop = trackTilt(document);
    pointer("pointermove", plain, { clientX: 0, clientY: 0 });
    vi.advanceTimersByTime(1000);
    expect(plain.style.transform).toBe("");
    const tilting = card("");
    pointer("pointermove", tilting, { clientX: 0, clientY: 0, pointerType: "pen" });
    pointer("pointermove", tilting, { clientX: 0, clientY: 0, pointerType: "touch" });
    vi.advanceTimersByTime(1000);
    expect(tilting.style.transform).toBe("");
    stop();
  });

  it("sends the current card to rest at once when reduced motion starts", () => {
    const element = card("");
    const stop = trackTilt(document);
    pointer("pointermove", element, { clientX: 200, clientY: 100 });
    vi.advanceTimersByTime(3000);
    expect(element.style.transform).not.toBe("");
    setMotion("reduced");
    pointer("pointermove", element, { clientX: 200, clientY: 100 });
    expect(element.style.transform).toBe("");
    stop();
  });
});

describe("press", () => {
  const buttons = () => {
    document.documentElement.style.setProperty("--hvt-glass-press-x", "1.06");
    document.documentElement.style.setProperty("--hvt-glass-press-y", "0.9");
    html('<button class="hvt-button"><span>a</span></button><button class="hvt-icon-button">b</button><button class="hvt-button" disabled>c</button>');
    return [...document.querySelectorAll("button")];
  };

  it("squashes the pressed button and removes its scale once it springs back", () => {
    const [first] = buttons();
    const stop = trackPress(document);
    pointer("pointerdown", first!.firstElementChild!);
    vi.advanceTimersByTime(3000);
    expect([first!.style.getPropertyValue("--hvt-press-x"), first!.style.getPropertyValue("--hvt-press-y")]).toEqual(["1.0600", "0.9000"]);
    pointer("pointerup", first!);
    vi.advanceTimersByTime(3000);
    expect(first!.getAttribute("style")).toBe("");
    stop();
  });

  it("releases the first button when the pointer leaves it for another, and ignores disabled buttons", () => {
    const [first, second, disabled] = buttons();
    const stop = trackPress(document);
    pointer("pointerdown", first!);
    vi.advanceTimersByTime(50);
    pointer("pointerout", first!.firstElementChild!, { relatedTarget: first });
    expect(first!.style.getPropertyValue("--hvt-press-x")).not.toBe("");
    pointer("pointerout", first!, { relatedTarget: second });
    vi.advanceTimersByTime(3000);
    expect(first!.style.getPropertyValue("--hvt-press-x")).toBe("");
    pointer("pointerdown", disabled!);
    vi.advanceTimersByTime(100);
    expect(disabled!.style.getPropertyValue("--hvt-press-x")).toBe("");
    stop();
  });
});

describe("navigation pill", () => {
  it("jumps to the first item, slides with a stretch afterwards, and hides without an item", () => {
    const pill = document.createElement("li");
    const [home, catalog] = [0, 42].map((top) => {
      const item = document.createElement("a");
      Object.defineProperty(item, "offsetTop", { value: top });
      return item;
    });
    const nav = createNavPill(pill);
    nav.show(catalog!);
    expect(pill.getAttribute("data-visible")).toBe("true");
    expect(pill.style.transform).toBe("translate3d(0, 42.00px, 0) scale(1.0000, 1.0000)");
    nav.show(home!);
    vi.advanceTimersByTime(16);
    expect(pill.style.transform).toMatch(/^translate3d\(0, [\d.]+px, 0\) scale\(0\.9\d+, 1\.\d+\)$/);
    vi.advanceTimersByTime(3000);
    expect(pill.style.transform).toBe("translate3d(0, 0.00px, 0) scale(1.0000, 1.0000)");
    nav.show(null);
    expect(pill.getAttribute("data-visible")).toBe("false");
  });
});

describe("scrolling", () => {
  const root = document.documentElement;
  const scroll = (target: Element) => target.dispatchEvent(new Event("scroll"));

  it("marks a CPU-painted root from the first scroll of any element until the scroll settles", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    root.dataset.painting = "cpu";
    const [main, nav] = html("<main></main><nav></nav>").children;
    const stop = trackScrolling(document);
    scroll(main!);
    expect(root.dataset.scrolling).toBe("");
    vi.advanceTimersByTime(SCROLL_SETTLE_MS - 1);
    scroll(nav!);
    vi.advanceTimersByTime(SCROLL_SETTLE_MS - 1);
    expect(root.hasAttribute("data-scrolling")).toBe(true);
    vi.advanceTimersByTime(1);
    expect(root.hasAttribute("data-scrolling")).toBe(false);
    // Stopped mid-scroll, it leaves the root at rest and marks it no more.
    scroll(main!);
    stop();
    expect(root.hasAttribute("data-scrolling")).toBe(false);
    scroll(main!);
    expect(root.hasAttribute("data-scrolling")).toBe(false);
  });

  it("leaves a page painted by the GPU alone", () => {
    const stop = trackScrolling(document);
    scroll(html("<main></main>").firstElementChild!);
    expect(root.hasAttribute("data-scrolling")).toBe(false);
    stop();
  });
});
