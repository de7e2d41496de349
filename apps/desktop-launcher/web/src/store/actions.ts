import {
  errorKey,
  setMotion,
  toIpcError,
  type CatalogStatus,
  type DownloadTask,
  type ProductCard,
  type ReduceMotion,
  type ToastApi,
  type Translator,
} from "@harventa/ui";
import type { LauncherApi } from "../apiContext";
import { navigate } from "../router";
import { catalogSignature, offlineSince } from "./catalogStatus";
import { lastUnfinishedTask } from "./downloads";
import type { LauncherActions, LauncherState, TaskCommand } from "./launcherContext";
import { FOCUS_CATALOG_REFRESH_MS, PURCHASE_LIBRARY_REFRESH_MS, PURCHASE_WATCH_MS } from "./polling";
import { PRODUCT_QUERIES, QueryCache, QUERY_KEYS, type QueryMatch } from "./queryCache";
import { createStateStore, type StateStore } from "./stateStore";

const MOTION_ATTRIBUTE: Record<ReduceMotion, string> = { system: "system", on: "reduced", off: "full" };

export const setMotionFrom = (reduceMotion: ReduceMotion) => setMotion(MOTION_ATTRIBUTE[reduceMotion]);

/** The state with `patch` applied; `offline` is derived again and keeps its identity while `since` does. */
export function withPatch(state: LauncherState, patch: Partial<LauncherState>): LauncherState {
  const next = { ...state, ...patch };
  const since = offlineSince(next.catalog, next.dev);
  next.offline = since === state.offline?.since ? state.offline : since === null ? null : { since };
  return next;
}

/** What the actions remember between calls for the store's lifetime. */
export interface ActionMemory {
  /** Tasks already known as completed: each completion toasts once. */
  knownCompleted: Set<string>;
  /** The last catalog signature; null before the first status. */
  signature: string | null;
  /** The products whose guarded actions run, in the order they started; the newest one shows as busy. */
  busy: string[];
  /** When the user last went to buy on the site, in ms since 1970; 0 for never. */
  buyOnSite: number;
  /** When a regained focus last re-read the library and refreshed the catalog. */
  libraryRefresh: number;
  catalogRefresh: number;
}

/** What a store keeps for its lifetime: its state, its queries and what its actions remember. */
export interface LauncherCore {
  state: StateStore<LauncherState>;
  queries: QueryCache;
  memory: ActionMemory;
}

export function createLauncherCore(initial: LauncherState): LauncherCore {
  return {
    state: createStateStore(initial),
    queries: new QueryCache(),
    memory: { knownCompleted: new Set(), signature: null, busy: [], buyOnSite: 0, libraryRefresh: 0, catalogRefresh: 0 },
  };
}

export interface ActionContext {
  api: LauncherApi;
  t: Translator["t"];
  toast: ToastApi;
  core: LauncherCore;
  /** Opens the uninstall confirmation for the card. */
  askUninstall: (card: ProductCard) => void;
}

const TASK_CALLS = {
  pause: "pauseDownload",
  resume: "resumeDownload",
  retry: "retryDownload",
  cancel_download: "cancelDownload",
} as const satisfies Record<TaskCommand, keyof LauncherApi>;

/** The store's operations, and what the provider's start, polls and confirmation call. */
export function launcherActions({ api, t, toast, core, askUninstall }: ActionContext) {
  const { state, queries, memory } = core;
  const update = (patch: Partial<LauncherState>) => state.set((current) => withPatch(current, patch));

  const invalidate = (match?: QueryMatch) => {
    state.set((current) => ({ ...current, version: current.version + 1 }));
    queries.invalidate(match);
  };
  const reportError = (rejection: unknown) => void toast.show({ tone: "danger", message: t(errorKey(toIpcError(rejection).code)) });
  const success = (key: string, title: string, tone: "success" | "info" = "success") => void toast.show({ tone, message: t(key, { title }) });

  const acceptCatalogStatus = (status: CatalogStatus) => {
    update({ catalog: status });
    const next = catalogSignature(status);
    const previous = memory.signature;
    memory.signature = next;
    if (previous !== null && previous !== next) invalidate();
  };

  const refreshDownloads = async () => {
    const list = await api.listDownloads();
    update({ downloads: list });
    let completed = false;
    for (const task of list) {
      if (task.state !== "completed" || memory.knownCompleted.has(task.task_id)) continue;
      memory.knownCompleted.add(task.task_id);
      completed = true;
      success(task.simulated ? "launcher.toast.download_done" : "launcher.toast.installed", task.title);
    }
    if (completed) invalidate(PRODUCT_QUERIES);
  };

  const openLink = (url: string) => {
    api.openExternalLink(url).then((result) => {
      if (result.simulated) toast.show({ tone: "info", message: t("launcher.toast.link", { url: result.url }) });
    }, reportError);
  };

  const setBusy = (change: (busy: string[]) => void) => {
    change(memory.busy);
    update({ busyProduct: memory.busy.at(-1) ?? null });
  };

  /**
   * Marks the product busy while its call runs, then re-reads the downloads.
   * The product's views reload whenever the call succeeded, even when the re-read failed.
   */
  const guarded = async (productId: string, call: () => Promise<unknown>) => {
    setBusy((busy) => busy.push(productId));
    let succeeded = false;
    try {
      await call();
      succeeded = true;
      await refreshDownloads();
    } catch (rejection) {
      reportError(rejection);
    } finally {
      if (succeeded) invalidate(["home", "library", "catalog:", QUERY_KEYS.product(productId)]);
      setBusy((busy) => busy.splice(busy.lastIndexOf(productId), 1));
    }
  };

  const runTaskCommand: LauncherActions["runTaskCommand"] = (task, action) =>
    void guarded(task.product_id, () => api[TASK_CALLS[action]](task.task_id));

  const runCommand: LauncherActions["runCommand"] = (card, action) => {
    const id = card.product_id;
    switch (action) {
      case "buy_on_site":
        if (!card.site_url) return;
        memory.buyOnSite = Date.now();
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
        return askUninstall(card);
      case "pause":
      case "resume":
      case "retry":
      case "cancel_download": {
        const task = lastUnfinishedTask(state.get().downloads, id);
        return task ? runTaskCommand(task, action) : undefined;
      }
    }
  };

  /** After the confirmation: no busy marker, no re-read of the downloads. */
  const uninstall = (card: ProductCard) => {
    api.uninstallProduct(card.product_id).then(() => {
      success("launcher.toast.uninstalled", card.title);
      invalidate(PRODUCT_QUERIES);
    }, reportError);
  };

  /**
   * When the window regains focus or becomes visible: re-reads the library for
   * a while after a purchase started on the site, and refreshes the catalog at
   * most once a minute. Both stay silent on failure.
   */
  const returnToWindow = () => {
    const now = Date.now();
    if (now - memory.buyOnSite < PURCHASE_WATCH_MS && now - memory.libraryRefresh >= PURCHASE_LIBRARY_REFRESH_MS) {
      memory.libraryRefresh = now;
      api.getLibrary().then(() => invalidate(PRODUCT_QUERIES), () => {});
    }
    if (now - memory.catalogRefresh >= FOCUS_CATALOG_REFRESH_MS) {
      memory.catalogRefresh = now;
      api.refreshCatalog().then(acceptCatalogStatus, () => {});
    }
  };

  const actions: LauncherActions = {
    refreshCatalog: () => void api.refreshCatalog().then(acceptCatalogStatus, reportError),
    invalidate,
    async signIn() {
      try {
        const session = await api.signIn();
        update({ session });
        const account = session.state === "signed_in" && !session.simulated;
        toast.show({ tone: "success", message: t(account ? "launcher.account.signed_in_toast_account" : "launcher.account.signed_in_toast") });
        invalidate();
        return true;
      } catch (rejection) {
        reportError(rejection);
        return false;
      }
    },
    async signOut() {
      try {
        update({ session: await api.signOut() });
        toast.show({ tone: "info", message: t("launcher.account.signed_out_toast") });
        await refreshDownloads();
        invalidate();
      } catch (rejection) {
        reportError(rejection);
      }
    },
    async updateSettings(patch) {
      try {
        const settings = await api.updateSettings(patch);
        update({ settings });
        setMotionFrom(settings.reduce_motion);
        toast.show({ tone: "success", message: t("launcher.settings.saved") });
        // The channel decides which versions every view offers.
        if (patch.channel != null) invalidate(PRODUCT_QUERIES);
      } catch (rejection) {
        reportError(rejection);
      }
    },
    async updateDev(patch) {
      try {
        update({ dev: await api.updateDevState(patch) });
        update({ session: await api.getSession() });
        acceptCatalogStatus(await api.getCatalogStatus());
        await refreshDownloads();
        invalidate();
      } catch (rejection) {
        reportError(rejection);
      }
    },
    runCommand,
    runTaskCommand,
    openLink,
    reportError,
    refreshDownloads,
  };

  return {
    actions,
    acceptCatalogStatus,
    returnToWindow,
    uninstall,
    /** Completions from before the store started raise no toast. */
    knowCompleted: (tasks: readonly DownloadTask[]) => {
      for (const task of tasks) if (task.state === "completed") memory.knownCompleted.add(task.task_id);
    },
  };
}
