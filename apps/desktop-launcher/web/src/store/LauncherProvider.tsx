import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { ConfirmDialog, useI18n, useToast, type ProductCard } from "@harventa/ui";
import { useApi } from "../apiContext";
import { createLauncherCore, launcherActions, setMotionFrom, withPatch } from "./actions";
import { isActive } from "./downloads";
import { LauncherContext, type Launcher, type LauncherState } from "./launcherContext";
import { useCatalogStatusPoll, useDownloadPoll, useFocusRefresh } from "./polling";

const INITIAL_STATE: LauncherState = {
  info: null,
  session: null,
  settings: null,
  dev: null,
  offline: null,
  catalog: null,
  downloads: [],
  version: 0,
  busyProduct: null,
};

/**
 * The launcher page's one store: shared state, polling, product actions and
 * their toasts. Components read the parts they need through the hooks of
 * `launcherContext`; the provider itself renders again only when a poll's
 * pace or the uninstall confirmation changes.
 */
export function LauncherProvider({ children }: { children?: ReactNode }) {
  const api = useApi();
  const { t } = useI18n();
  const toast = useToast();
  const [core] = useState(() => createLauncherCore(INITIAL_STATE));
  const { state, queries } = core;
  const [uninstalling, setUninstalling] = useState<ProductCard | null>(null);
  const store = useMemo(() => launcherActions({ api, t, toast, core, askUninstall: setUninstalling }), [api, t, toast, core]);

  useEffect(() => {
    let current = true;
    Promise.all([api.getAppInfo(), api.getSession(), api.getSettings(), api.getDevState(), api.listDownloads()]).then(
      ([info, session, settings, dev, downloads]) => {
        if (!current) return;
        store.knowCompleted(downloads);
        state.set((previous) => withPatch(previous, { info, session, settings, dev, downloads }));
        setMotionFrom(settings.reduce_motion);
      },
      (rejection: unknown) => {
        if (current) store.actions.reportError(rejection);
      },
    );
    return () => {
      current = false;
    };
  }, [api, state, store]);

  const fast = useSyncExternalStore(state.subscribe, () => {
    const { catalog } = state.get();
    return catalog === null || catalog.refreshing;
  });
  const active = useSyncExternalStore(state.subscribe, () => state.get().downloads.some(isActive));
  useCatalogStatusPoll(api, fast, store.acceptCatalogStatus);
  useDownloadPoll(active, store.actions.refreshDownloads, store.actions.reportError);
  useFocusRefresh(store.returnToWindow);

  const launcher = useMemo<Launcher>(() => ({ state, actions: store.actions, queries }), [state, store, queries]);

  return (
    <LauncherContext.Provider value={launcher}>
      {children}
      <ConfirmDialog
        open={uninstalling !== null}
        tone="danger"
        title={t("launcher.confirm.uninstall_title", { title: uninstalling?.title ?? "" })}
        confirmLabel={t("launcher.confirm.uninstall")}
        onConfirm={() => {
          setUninstalling(null);
          store.uninstall(uninstalling!);
        }}
        onCancel={() => setUninstalling(null)}
      >
        <p>{t("launcher.confirm.uninstall_body")}</p>
      </ConfirmDialog>
    </LauncherContext.Provider>
  );
}
