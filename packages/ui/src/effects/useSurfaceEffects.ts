import { useEffect } from "react";
import { trackGlass } from "./glass";
import { trackPress } from "./press";
import { installRefractionFilter, markRefraction } from "./refraction";
import { trackScrolling } from "./scrolling";
import { trackTilt } from "./tilt";

/**
 * While `enabled`, the refraction filter is in the document, glass, tilt and press follow the
 * pointer, and a CPU-painted page marks when it scrolls.
 */
export function useSurfaceEffects(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    installRefractionFilter(document);
    void markRefraction(document);
    const stops = [trackGlass(document), trackTilt(document), trackPress(document), trackScrolling(document)];
    return () => stops.forEach((stop) => stop());
  }, [enabled]);
}
