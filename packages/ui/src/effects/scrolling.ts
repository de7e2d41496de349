/** How long after the last scroll event a scroll counts as ended. */
export const SCROLL_SETTLE_MS = 150;

/**
 * Where the engine paints on the CPU, marks the document's root `data-scrolling` from the first
 * scroll event of any element until SCROLL_SETTLE_MS after the last: the stylesheet then trades
 * the glass's blur for a denser tint while the content moves, and the look at rest stays.
 */
export function trackScrolling(doc: Document): () => void {
  const root = doc.documentElement;
  if (root.dataset.painting !== "cpu") return () => {};
  const view = doc.defaultView!;
  let settle: number | null = null;

  const settled = () => {
    settle = null;
    delete root.dataset.scrolling;
  };
  const onScroll = () => {
    if (settle === null) root.dataset.scrolling = "";
    else view.clearTimeout(settle);
    settle = view.setTimeout(settled, SCROLL_SETTLE_MS);
  };

  doc.addEventListener("scroll", onScroll, { capture: true, passive: true });
  return () => {
    doc.removeEventListener("scroll", onScroll, { capture: true });
    if (settle === null) return;
    view.clearTimeout(settle);
    settled();
  };
}
