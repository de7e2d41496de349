import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { applyAppearance, createTranslator, I18nProvider, readAppearance, ToastProvider } from "@harventa/ui";
import { LauncherApp } from "./LauncherApp";
import { launcherMessages } from "./launcherMessages";

/** The launcher's one translator: its own texts laid over the shared dictionary. */
export const launcherTranslator = createTranslator(launcherMessages);

export function mountLauncher(container: HTMLElement | null) {
  applyAppearance(readAppearance());
  if (!container) throw new Error("#root element missing from index.html");
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <I18nProvider translator={launcherTranslator}>
        <ToastProvider>
          <LauncherApp />
        </ToastProvider>
      </I18nProvider>
    </StrictMode>,
  );
  return root;
}
