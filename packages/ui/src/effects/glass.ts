import { prefersReducedMotion } from "../appearance/motion";
import { centredAt, childWithClass } from "./dom";

/** Turns each glass surface's rim highlight towards the pointer and moves its caustic onto it. */
export function trackGlass(doc: Document): () => void {
  const view = doc.defaultView!;
  let x = 0;
  let y = 0;
  let frame: number | null = null;

  const paint = () => {
    frame = null;
    const height = view.innerHeight;
    for (const surface of doc.querySelectorAll("[data-glass]")) {
      const box = surface.getBoundingClientRect();
      if (box.width === 0 || box.bottom <= 0 || box.top >= height) continue;
      const angle = (Math.atan2(y - (box.top + box.height / 2), x - (box.left + box.width / 2)) * 180) / Math.PI + 90;
      const highlight = childWithClass(surface, "hvt-glass__rim")?.querySelector("i");
      if (highlight) highlight.style.transform = `rotate(${angle.toFixed(1)}deg)`;
      const caustic = childWithClass(surface, "hvt-glass__caustic");
      if (caustic) caustic.style.transform = centredAt(x - box.left, y - box.top);
    }
  };

  const onMove = (event: PointerEvent) => {
    x = event.clientX;
    y = event.clientY;
    if (frame === null && !prefersReducedMotion()) frame = view.requestAnimationFrame(paint);
  };

  doc.addEventListener("pointermove", onMove, { passive: true });
  return () => {
    doc.removeEventListener("pointermove", onMove);
    if (frame !== null) view.cancelAnimationFrame(frame);
  };
}
