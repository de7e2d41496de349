import { createContext, useCallback, useContext, useMemo, useSyncExternalStore } from "react";
import {
  useQuery,
  type AppInfo,
  type CatalogStatus,
  type DevState,
  type DevStatePatch,
  type DownloadTask,
  type ProductCard,
  type ProductCommand,
  type QueryResult,
  type Session,
  type Settings,
  type SettingsPatch,
} from "@harventa/ui";
import type { QueryCache, QueryMatch } from "./queryCache";
import type { StateStore } from "./stateStore";

/** What the store holds; replaced whole on every change. */
export interface LauncherState {
  info: AppInfo | null;
  session: Session | null;
  settings: Settings | null;
  dev: DevState | null;
  /** Set while the catalog's connection is offline. */
  offline: { since: string } | null;
  catalog: CatalogStatus | null;
  downloads: DownloadTask[];
  /** Raised by every invalidation. */
  version: number;
  /** The product whose guarded action is running. */
  busyProduct: string | null;
}

/** The actions on a download task that the store runs. */
export type TaskCommand = "pause" | "resume" | "retry" | "cancel_download";

/** What the store does; each keeps its identity for the store's lifetime. */
export interface LauncherActions {
  /** The user's own refresh of the catalog; a failure shows a toast. */
  refreshCatalog: () => void;
  /** Reloads the queries that `match` names, every one without it. */
  invalidate: (match?: QueryMatch) => void;
  /** Resolves whether the sign-in succeeded. */
  signIn: () => Promise<boolean>;
  signOut: () => void;
  updateSettings: (patch: SettingsPatch) => void;
  updateDev: (patch: DevStatePatch) => void;
  /** Runs an action that a product card or page reported. */
  runCommand: (card: ProductCard, action: ProductCommand) => void;
  /** Runs an action on one download task, guarded like the product actions. */
  runTaskCommand: (task: DownloadTask, action: TaskCommand) => void;
  openLink: (url: string) => void;
  /** Shows any rejection as a danger toast. */
  reportError: (rejection: unknown) => void;
  /** Reads the download list again; a rejection reaches the caller. */
  refreshDownloads: () => Promise<void>;
}

export type LauncherStore = LauncherState & LauncherActions;

export interface Launcher {
  state: StateStore<LauncherState>;
  actions: LauncherActions;
  queries: QueryCache;
}

export const LauncherContext = createContext<Launcher | null>(null);

function useLauncherContext(hook: string): Launcher {
  const launcher = useContext(LauncherContext);
  if (!launcher) throw new Error(`${hook}() needs a <LauncherProvider> above it`);
  return launcher;
}

/**
 * The part of the store's state that `select` picks: the component renders
 * again only when it changes. `select` returns a member of the state or a
 * value compared by identity, never a new object.
 */
export function useLauncherState<T>(select: (state: LauncherState) => T): T {
  const { state } = useLauncherContext("useLauncherState");
  return useSyncExternalStore(state.subscribe, () => select(state.get()));
}

export function useLauncherActions(): LauncherActions {
  return useLauncherContext("useLauncherActions").actions;
}

/** The whole store, rendering again on every change of its state. */
export function useLauncher(): LauncherStore {
  const { state, actions } = useLauncherContext("useLauncher");
  const current = useSyncExternalStore(state.subscribe, state.get);
  return useMemo(() => ({ ...current, ...actions }), [current, actions]);
}

/**
 * The data of one key, loaded when first shown, whenever the key changes and
 * whenever the store invalidates it; the previous result stays until the new
 * one arrives. Readers of one key share its running call.
 */
export function useLauncherQuery<T>(key: string, load: () => Promise<T>): QueryResult<T> {
  const { queries } = useLauncherContext("useLauncherQuery");
  const subscribe = useCallback((onChange: () => void) => queries.subscribe(key, onChange), [queries, key]);
  const generation = useSyncExternalStore(subscribe, () => queries.generation(key));
  return useQuery(() => queries.load(key, load), [key, generation]);
}
