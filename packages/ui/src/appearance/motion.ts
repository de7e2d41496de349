import { useSyncExternalStore } from "react";

export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

/** Writes the root's `data-motion` as given; the launcher writes "reduced", "full" or "system". */
export function setMotion(value: string, root: Element = document.documentElement): void {
  root.setAttribute("data-motion", value);
}

function systemQuery(): MediaQueryList | undefined {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(REDUCED_MOTION_QUERY)
    : undefined;
}

/** "reduced" always reduces, "full" never does; anything else follows the system. */
export function prefersReducedMotion(): boolean {
  if (typeof document === "undefined") return false;
  const setting = document.documentElement.getAttribute("data-motion");
  if (setting === "reduced") return true;
  if (setting === "full") return false;
  return systemQuery()?.matches ?? false;
}

/** Calls `onChange` when the system setting or the root's `data-motion` changes; returns the unsubscribe. */
export function subscribeMotion(onChange: () => void): () => void {
  const query = systemQuery();
  query?.addEventListener("change", onChange);
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-motion"] });
  return () => {
    query?.removeEventListener("change", onChange);
    observer.disconnect();
  };
}

export function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribeMotion, prefersReducedMotion, () => false);
}
