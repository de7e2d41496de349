import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  ConfirmDialog,
  errorKey,
  setMotion,
  toIpcError,
  useI18n,
  useToast,
  type AppInfo,
  type CatalogStatus,
  type DevState,
  type DevStatePatch,
  type DownloadTask,
  type ProductCard,
  type ProductCommand,
  type ReduceMotion,
  type Session,
  type Settings,
  type SettingsPatch,
} from "@harventa/ui";
import { useApi } from "../apiContext";
import { navigate } from "../router";
import { catalogSignature, offlineSince } from "./catalogStatus";
import { isActive, lastUnfinishedTask } from "./downloads";
import { LauncherContext, type LauncherStore } from "./launcherContext";
import { useCatalogStatusPoll, useDownloadPoll, useFocusRefresh } from "./polling";

const MOTION_ATTRIBUTE: Record<ReduceMotion, string> = { system: "system", on: "reduced", off: "full" };

/** The products whose guarded actions run, in the order they started; the newest one shows as busy. */
function useBusyProducts() {
  const running = useRef<string[]>([]);
  const [busyProduct, setBusyProduct] = useState<string | null>(null);
  const start = useCallback((productId: string) => {
    running.current.push(productId);
    setBusyProduct(productId);
  }, []);
  const finish = useCallback((productId: string) => {
    running.current.splice(running.current.lastIndexOf(productId), 1);
    setBusyProduct(running.current.at(-1) ?? null);
  }, []);
  return { busyProduct, start, finish };
}

/** The launcher page's one store: shared state, polling, product actions and their toasts. */
export function LauncherProvider({ children }: { children?: ReactNode }) {
  const api = useApi();
  const { t } = useI18n();
  const toast = useToast();
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [session, setSession] = useState<Session | null>(null);
  const [settings, setSettings] = useState<Settings | null>(null);
  const [dev, setDev] = useState<DevState | null>(null);
  const [downloads, setDownloads] = useState<DownloadTask[]>([]);
  const [version, setVersion] = useState(0);
  const [catalog, setCatalog] = useState<CatalogStatus | null>(null);
  const [uninstalling, setUninstalling] = useState<ProductCard | null>(null);
  const { busyProduct, start, finish } = useBusyProducts();
  const knownCompleted = useRef(new Set<string>());
  const signature = useRef<string | null>(null);

  const invalidate = useCallback(() => setVersion((count) => count + 1), []);
  const reportError = useCallback(
    (rejection: unknown) => void toast.show({ tone: "danger", message: t(errorKey(toIpcError(rejection).code)) }),
    [toast, t],
  );
  const success = useCallback(
    (key: string, title: string, tone: "success" | "info" = "success") => void toast.show({ tone, message: t(key, { title }) }),
    [toast, t],
  );

  const acceptCatalogStatus = useCallback(
    (status: CatalogStatus) => {
      setCatalog(status);
      const next = catalogSignature(status);
      if (signature.current !== null && signature.current !== next) invalidate();
      signature.current = next;
    },
    [invalidate],
  );

  const refreshDownloads = useCallback(async () => {
    const list = await api.listDownloads();
    setDownloads(list);
    let completed = false;
    for (const task of list) {
      if (task.state !== "completed" || knownCompleted.current.has(task.task_id)) continue;
      knownCompleted.current.add(task.task_id);
      completed = true;
      success(task.simulated ? "launcher.toast.download_done" : "launcher.toast.installed", task.title);
    }
    if (completed) invalidate();
  }, [api, success, invalidate]);

  useEffect(() => {
    let current = true;
    Promise.all([api.getAppInfo(), api.getSession(), api.getSettings(), api.getDevState(), api.listDownloads()]).then(
      ([appInfo, appSession, appSettings, devState, tasks]) => {
        if (!current) return;
        setInfo(appInfo);
        setSession(appSession);
        setSettings(appSettings);
        setDev(devState);
        // Completions from before this start raise no toast.
        for (const task of tasks) if (task.state === "completed") knownCompleted.current.add(task.task_id);
        setDownloads(tasks);
        setMotion(MOTION_ATTRIBUTE[appSettings.reduce_motion]);
      },
      (rejection: unknown) => {
        if (current) reportError(rejection);
      },
    );
    return () => {
      current = false;
    };
  }, [api, reportError]);

  useCatalogStatusPoll(api, catalog === null || catalog.refreshing, acceptCatalogStatus);
  useDownloadPoll(downloads.some(isActive), refreshDownloads, reportError);
  const momentsRef = useFocusRefresh(api, acceptCatalogStatus, invalidate);

  const refreshCatalog = useCallback(() => {
    api.refreshCatalog().then(acceptCatalogStatus, reportError);
  }, [api, acceptCatalogStatus, reportError]);

  const openLink = useCallback(
    (url: string) => {
      api.openExternalLink(url).then((result) => {
        if (result.simulated) toast.show({ tone: "info", message: t("launcher.toast.link", { url: result.url }) });
      }, reportError);
    },
    [api, toast, t, reportError],
  );

  const signIn = useCallback(async () => {
    try {
      const next = await api.signIn();
      setSession(next);
      const account = next.state === "signed_in" && !next.simulated;
      toast.show({ tone: "success", message: t(account ? "launcher.account.signed_in_toast_account" : "launcher.account.signed_in_toast") });
      invalidate();
      return true;
    } catch (rejection) {
      reportError(rejection);
      return false;
    }
  }, [api, toast, t, invalidate, reportError]);

  const signOut = useCallback(async () => {
    try {
      setSession(await api.signOut());
      toast.show({ tone: "info", message: t("launcher.account.signed_out_toast") });
      await refreshDownloads();
      invalidate();
    } catch (rejection) {
      reportError(rejection);
    }
  }, [api, toast, t, refreshDownloads, invalidate, reportError]);

  const updateSettings = useCallback(
    async (patch: SettingsPatch) => {
      try {
        const saved = await api.updateSettings(patch);
        setSettings(saved);
        setMotion(MOTION_ATTRIBUTE[saved.reduce_motion]);
        toast.show({ tone: "success", message: t("launcher.settings.saved") });
        // The channel decides which versions every view offers.
        if (patch.channel != null) invalidate();
      } catch (rejection) {
        reportError(rejection);
      }
    },
    [api, toast, t, invalidate, reportError],
  );

  const updateDev = useCallback(
    async (patch: DevStatePatch) => {
      try {
        setDev(await api.updateDevState(patch));
        setSession(await api.getSession());
        acceptCatalogStatus(await api.getCatalogStatus());
        await refreshDownloads();
        invalidate();
      } catch (rejection) {
        reportError(rejection);
      }
    },
    [api, acceptCatalogStatus, refreshDownloads, invalidate, reportError],
  );

  /**
   * Marks the product busy while its call runs, then re-reads the downloads.
   * The views reload whenever the call succeeded, even when the re-read failed.
   */
  const guarded = useCallback(
    async (productId: string, call: () => Promise<unknown>) => {
      start(productId);
      let succeeded = false;
      try {
        await call();
        succeeded = true;
        await refreshDownloads();
      } catch (rejection) {
        reportError(rejection);
      } finally {
        if (succeeded) invalidate();
        finish(productId);
      }
    },
    [start, finish, refreshDownloads, invalidate, reportError],
  );

  const runCommand = useCallback(
    (card: ProductCard, action: ProductCommand) => {
      const id = card.product_id;
      const task = lastUnfinishedTask(downloads, id);
      const onTask = (call: (taskId: string) => Promise<unknown>) => {
        if (task) void guarded(id, () => call(task.task_id));
      };
      switch (action) {
        case "buy_on_site":
          if (!card.site_url) return;
          momentsRef.current.buyOnSite = Date.now();
          return openLink(card.site_url);
        case "view_on_site":
          return card.site_url ? openLink(card.site_url) : undefined;
        case "sign_in":
          return navigate({ name: "account" });
        case "view_included":
          return navigate({ name: "product", id });
        case "claim_free":
          return void guarded(id, async () => {
            await api.claimFreeProduct(id);
            success("launcher.toast.claimed", card.title);
          });
        case "install":
        case "update":
          return void guarded(id, async () => {
            const started = await api.startDownload(id);
            success(started.simulated ? "launcher.toast.download_started" : "launcher.toast.download_started_real", card.title, "info");
          });
        case "open":
          return void guarded(id, async () => {
            const opened = await api.openProduct(id);
            success(opened.simulated ? "launcher.toast.opened" : "launcher.toast.opened_real", card.title, "info");
          });
        case "uninstall":
          return setUninstalling(card);
        case "pause":
          return onTask(api.pauseDownload);
        case "resume":
          return onTask(api.resumeDownload);
        case "retry":
          return onTask(api.retryDownload);
        case "cancel_download":
          return onTask(api.cancelDownload);
      }
    },
    [api, downloads, guarded, momentsRef, openLink, success],
  );

  const confirmUninstall = () => {
    const card = uninstalling!;
    setUninstalling(null);
    api.uninstallProduct(card.product_id).then(() => {
      success("launcher.toast.uninstalled", card.title);
      invalidate();
    }, reportError);
  };

  const since = offlineSince(catalog, dev);
  const offline = useMemo(() => (since === null ? null : { since }), [since]);

  const store = useMemo<LauncherStore>(
    () => ({
      info,
      session,
      settings,
      dev,
      offline,
      catalog,
      refreshCatalog,
      downloads,
      version,
      invalidate,
      signIn,
      signOut,
      updateSettings,
      updateDev,
      runCommand,
      busyProduct,
      openLink,
      reportError,
      refreshDownloads,
    }),
    [info, session, settings, dev, offline, catalog, refreshCatalog, downloads, version, invalidate, signIn, signOut, updateSettings, updateDev, runCommand, busyProduct, openLink, reportError, refreshDownloads],
  );

  return (
    <LauncherContext.Provider value={store}>
      {children}
      <ConfirmDialog
        open={uninstalling !== null}
        tone="danger"
        title={t("launcher.confirm.uninstall_title", { title: uninstalling?.title ?? "" })}
        confirmLabel={t("launcher.confirm.uninstall")}
        onConfirm={confirmUninstall}
        onCancel={() => setUninstalling(null)}
      >
        <p>{t("launcher.confirm.uninstall_body")}</p>
      </ConfirmDialog>
    </LauncherContext.Provider>
  );
}
