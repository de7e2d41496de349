import { prefersReducedMotion } from "../appearance/motion";
import { elementOf, numericProperty } from "./dom";
import { createSpring, PRESS_SPRING, type Spring } from "./spring";

const PRESSABLE = ".hvt-button, .hvt-icon-button";

/** Squashes a pressed button by the root's press scale and springs it back on release. */
export function trackPress(doc: Document): () => void {
  const springs = new WeakMap<HTMLElement, Spring<"x" | "y">>();
  let pressed: HTMLElement | null = null;

  const springOf = (button: HTMLElement) => {
    let spring = springs.get(button);
    if (!spring) {
      spring = createSpring(["x", "y"], PRESS_SPRING, ({ x, y }) => {
        if (x === 1 && y === 1) {
          button.style.removeProperty("--hvt-press-x");
          button.style.removeProperty("--hvt-press-y");
        } else {
          button.style.setProperty("--hvt-press-x", x.toFixed(4));
          button.style.setProperty("--hvt-press-y", y.toFixed(4));
        }
      });
      spring.jump({ x: 1, y: 1 });
      springs.set(button, spring);
    }
    return spring;
  };

  const release = () => {
    if (pressed) springOf(pressed).set({ x: 1, y: 1 });
    pressed = null;
  };

  const onDown = (event: PointerEvent) => {
    release();
    if (prefersReducedMotion()) return;
    const button = elementOf(event.target)?.closest<HTMLElement>(PRESSABLE);
    if (!button || button.matches(":disabled")) return;
    const root = doc.documentElement;
    springOf(button).set({
      x: numericProperty(root, "--hvt-glass-press-x", 1),
      y: numericProperty(root, "--hvt-glass-press-y", 1),
    });
    pressed = button;
  };

  const onOut = (event: PointerEvent) => {
    const to = elementOf(event.relatedTarget);
    if (pressed && pressed.contains(elementOf(event.target)) && !(to && pressed.contains(to))) release();
  };

  const options = { passive: true };
  doc.addEventListener("pointerdown", onDown, options);
  doc.addEventListener("pointerup", release, options);
  doc.addEventListener("pointercancel", release, options);
  doc.addEventListener("pointerout", onOut, options);
  return () => {
    doc.removeEventListener("pointerdown", onDown);
    doc.removeEventListener("pointerup", release);
    doc.removeEventListener("pointercancel", release);
    doc.removeEventListener("pointerout", onOut);
  };
}
