import { useCallback, useState } from "react";

export const APPEARANCE_STYLES = ["ossidiana", "officina", "proiezione"] as const;
export const APPEARANCE_SCHEMES = ["dark", "light"] as const;
export type AppearanceStyle = (typeof APPEARANCE_STYLES)[number];
export type AppearanceScheme = (typeof APPEARANCE_SCHEMES)[number];

export interface AppearancePreference {
  style: AppearanceStyle;
  scheme: AppearanceScheme;
}

export const DEFAULT_APPEARANCE: AppearancePreference = Object.freeze({ style: "ossidiana", scheme: "dark" });

/** Kept in the web view's local storage only; it never reaches the native side. */
export const APPEARANCE_STORAGE_KEY = "harventa.appearance";

/** The stylesheet's palette name; the base palette (ossidiana, dark) has none. */
export function paletteFor({ style, scheme }: AppearancePreference): string | undefined {
  if (style === "ossidiana" && scheme === "dark") return undefined;
  return scheme === "light" ? `${style}-light` : style;
}

const isOneOf = <T extends string>(list: readonly T[], value: unknown): value is T =>
  typeof value === "string" && (list as readonly string[]).includes(value);

export function readAppearance(): AppearancePreference {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(APPEARANCE_STORAGE_KEY) ?? "null");
    if (typeof stored === "object" && stored !== null) {
      const { style, scheme } = stored as Record<string, unknown>;
      if (isOneOf(APPEARANCE_STYLES, style) && isOneOf(APPEARANCE_SCHEMES, scheme)) return { style, scheme };
    }
  } catch {
    // Storage that cannot be read, or text that is not JSON: the default.
  }
  return DEFAULT_APPEARANCE;
}

export function saveAppearance({ style, scheme }: AppearancePreference): void {
  try {
    localStorage.setItem(APPEARANCE_STORAGE_KEY, JSON.stringify({ style, scheme }));
  } catch {
    // The chosen palette still applies until the page is reloaded.
  }
}

export function applyAppearance(preference: AppearancePreference, root: Element = document.documentElement): void {
  const palette = paletteFor(preference);
  if (palette === undefined) root.removeAttribute("data-palette");
  else root.setAttribute("data-palette", palette);
}

export function useAppearance(): [AppearancePreference, (preference: AppearancePreference) => void] {
  const [appearance, setAppearance] = useState(readAppearance);
  const choose = useCallback((preference: AppearancePreference) => {
    applyAppearance(preference);
    saveAppearance(preference);
    setAppearance(preference);
  }, []);
  return [appearance, choose];
}
