import { render, type RenderOptions } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { I18nProvider } from "./i18n/I18nProvider";
import { createTranslator } from "./i18n/translator";

export const translator = createTranslator({});

/** Renders inside the shared dictionary's translator. */
export function renderWithI18n(ui: ReactElement, options?: RenderOptions) {
  const wrapper = ({ children }: { children: ReactNode }) => <I18nProvider translator={translator}>{children}</I18nProvider>;
  return render(ui, { wrapper, ...options });
}

/** A stand-in for the system's reduced-motion setting, which the test can change. */
export function fakeReducedMotion(initially: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: initially,
    media: "(prefers-reduced-motion: reduce)",
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  const original = window.matchMedia;
  window.matchMedia = (() => query) as unknown as typeof window.matchMedia;
  return {
    set(matches: boolean) {
      query.matches = matches;
      for (const listener of listeners) listener();
    },
    listeners: () => listeners.size,
    restore() {
      window.matchMedia = original;
    },
  };
}
