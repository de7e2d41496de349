import { useEffect } from "react";
import { LauncherShell } from "./shell/LauncherShell";
import { LauncherProvider } from "./store/LauncherProvider";

export const APP_READY_MARK = "hvt:app-ready";

function markAppReady() {
  if (performance.getEntriesByName(APP_READY_MARK, "mark").length === 0) {
    performance.mark(APP_READY_MARK);
  }
}

export function LauncherApp() {
  useEffect(markAppReady, []);
  return (
    <LauncherProvider>
      <LauncherShell />
    </LauncherProvider>
  );
}
