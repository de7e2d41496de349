import { prefersReducedMotion } from "../appearance/motion";
import { centredAt, elementOf, numericProperty } from "./dom";
import { createSpring, TILT_SPRING } from "./spring";

export interface Tilt {
  move(clientX: number, clientY: number): void;
  leave(): void;
}

const LIMIT_PROPERTY: Record<string, string> = { "": "--hvt-tilt-max", hero: "--hvt-tilt-max-hero" };
const REST = { rx: 0, ry: 0, px: 0.5, py: 0.5, on: 0 };
const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

/**
 * Tilts an element marked `data-tilt` under the pointer, moves its light
 * (`data-tilt-light`) onto the pointer and shifts its parallax layers
 * (`data-tilt-depth`, optionally turned by `data-tilt-rotate`).
 */
export function createTilt(element: HTMLElement): Tilt {
  const light = [...element.children].find((child) => child.hasAttribute("data-tilt-light")) as HTMLElement | undefined;
  const layers = [...element.querySelectorAll<HTMLElement>("[data-tilt-depth]")].map((node) => ({
    node,
    depth: Number.parseFloat(node.dataset.tiltDepth ?? "") || 0,
    rotate: Number.parseFloat(node.dataset.tiltRotate ?? "") || 0,
  }));
  const limitProperty = LIMIT_PROPERTY[element.getAttribute("data-tilt") ?? ""];
  const limit = limitProperty ? numericProperty(element, limitProperty, 0) : 0;
  const perspective = getComputedStyle(element).getPropertyValue("--hvt-perspective").trim();
  const active = limit > 0 || light !== undefined || layers.length > 0;

  const spring = createSpring(["rx", "ry", "px", "py", "on"], TILT_SPRING, ({ rx, ry, px, py, on }) => {
    const u = px - 0.5;
    const d = py - 0.5;
    if (on < 0.001 && Math.abs(rx) < 0.01 && Math.abs(ry) < 0.01 && Math.abs(u) < 0.001 && Math.abs(d) < 0.001) {
      element.style.removeProperty("transform");
      light?.style.removeProperty("transform");
      light?.style.removeProperty("opacity");
      for (const layer of layers) layer.node.style.removeProperty("transform");
      return;
    }
    if (limit > 0) {
      element.style.transform = `perspective(${perspective}) rotateX(${rx.toFixed(2)}deg) rotateY(${ry.toFixed(2)}deg)`;
    }
    if (light) {
      light.style.transform = centredAt(px * element.offsetWidth, py * element.offsetHeight);
      light.style.opacity = on.toFixed(3);
    }
    for (const { node, depth, rotate } of layers) {
      const shift = `perspective(${perspective}) translate3d(${(u * depth).toFixed(1)}px, ${(d * depth).toFixed(1)}px, 0)`;
      node.style.transform = rotate === 0 ? shift : `${shift} rotateX(${(-d * rotate).toFixed(2)}deg) rotateY(${(u * rotate).toFixed(2)}deg)`;
    }
  });
  spring.jump(REST);

  return {
    move(clientX, clientY) {
      if (!active) return;
      const box = element.getBoundingClientRect();
      const fx = box.width > 0 ? clamp01((clientX - box.left) / box.width) : 0.5;
      const fy = box.height > 0 ? clamp01((clientY - box.top) / box.height) : 0.5;
      spring.set({ rx: (0.5 - fy) * limit, ry: (fx - 0.5) * limit, px: fx, py: fy, on: 1 });
    },
    leave() {
      if (active) spring.set(REST);
    },
  };
}

/** Tilts the element under a mouse pointer; pens, touch and reduced motion tilt nothing. */
export function trackTilt(doc: Document): () => void {
  const tilts = new WeakMap<HTMLElement, Tilt>();
  const tiltOf = (element: HTMLElement) => {
    let tilt = tilts.get(element);
    if (!tilt) tilts.set(element, (tilt = createTilt(element)));
    return tilt;
  };
  let current: HTMLElement | null = null;

  const onMove = (event: PointerEvent) => {
    const target =
      event.pointerType === "mouse" && !prefersReducedMotion()
        ? (elementOf(event.target)?.closest<HTMLElement>("[data-tilt]") ?? null)
        : null;
    if (target !== current) {
      if (current) tiltOf(current).leave();
      current = target;
    }
    if (current) tiltOf(current).move(event.clientX, event.clientY);
  };
  const onLeave = () => {
    if (current) tiltOf(current).leave();
    current = null;
  };

  const root = doc.documentElement;
  doc.addEventListener("pointermove", onMove, { passive: true });
  root.addEventListener("pointerleave", onLeave, { passive: true });
  return () => {
    doc.removeEventListener("pointermove", onMove);
    root.removeEventListener("pointerleave", onLeave);
  };
}
