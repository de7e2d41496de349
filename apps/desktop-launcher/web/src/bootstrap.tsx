import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { LauncherApp } from "./LauncherApp";

export function mountLauncher(container: HTMLElement | null) {
  if (!container) throw new Error("#root element missing from index.html");
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <LauncherApp />
    </StrictMode>,
  );
  return root;
}
