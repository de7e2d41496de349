import { useEffect } from "react";
import { CATALOG_STATUS_BUSY_POLL_MS, CATALOG_STATUS_IDLE_POLL_MS, type CatalogStatus } from "@harventa/ui";
import type { LauncherApi } from "../apiContext";

export const DOWNLOAD_POLL_MS = 400;
/** A regained focus refreshes the catalog at most this often. */
export const FOCUS_CATALOG_REFRESH_MS = 60_000;
/** After a click on buy-on-site, a regained focus re-reads the library for this long, at most every 15 s. */
export const PURCHASE_WATCH_MS = 1_800_000;
export const PURCHASE_LIBRARY_REFRESH_MS = 15_000;

/** Asks for the catalog status at once and then every second while `fast`, else every 15 seconds; failures stay silent. */
export function useCatalogStatusPoll(api: LauncherApi, fast: boolean, accept: (status: CatalogStatus) => void) {
  useEffect(() => {
    let current = true;
    const poll = () =>
      api.getCatalogStatus().then(
        (status) => {
          if (current) accept(status);
        },
        () => {},
      );
    void poll();
    const timer = setInterval(poll, fast ? CATALOG_STATUS_BUSY_POLL_MS : CATALOG_STATUS_IDLE_POLL_MS);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [api, fast, accept]);
}

/** Re-reads the download list every 400 ms while `active`, without waiting for earlier answers. */
export function useDownloadPoll(active: boolean, refresh: () => Promise<void>, reportError: (rejection: unknown) => void) {
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => refresh().catch(reportError), DOWNLOAD_POLL_MS);
    return () => clearInterval(timer);
  }, [active, refresh, reportError]);
}

/** Calls `onReturn` when the window regains focus or the document becomes visible. */
export function useFocusRefresh(onReturn: () => void) {
  useEffect(() => {
    const listener = () => {
      if (document.visibilityState === "visible") onReturn();
    };
    window.addEventListener("focus", listener);
    document.addEventListener("visibilitychange", listener);
    return () => {
      window.removeEventListener("focus", listener);
      document.removeEventListener("visibilitychange", listener);
    };
  }, [onReturn]);
}
