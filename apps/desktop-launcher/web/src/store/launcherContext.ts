import { createContext, useContext } from "react";
import type {
  AppInfo,
  CatalogStatus,
  DevState,
  DevStatePatch,
  DownloadTask,
  ProductCard,
  ProductCommand,
  Session,
  Settings,
  SettingsPatch,
} from "@harventa/ui";

export interface LauncherStore {
  info: AppInfo | null;
  session: Session | null;
  settings: Settings | null;
  dev: DevState | null;
  /** Set while the catalog's connection is offline. */
  offline: { since: string } | null;
  catalog: CatalogStatus | null;
  /** The user's own refresh of the catalog; a failure shows a toast. */
  refreshCatalog: () => void;
  downloads: DownloadTask[];
  /** Raised after every change that screens show; every screen query depends on it. */
  version: number;
  invalidate: () => void;
  /** Resolves whether the sign-in succeeded. */
  signIn: () => Promise<boolean>;
  signOut: () => void;
  updateSettings: (patch: SettingsPatch) => void;
  updateDev: (patch: DevStatePatch) => void;
  /** Runs an action that a product card or page reported. */
  runCommand: (card: ProductCard, action: ProductCommand) => void;
  /** The product whose guarded action is running. */
  busyProduct: string | null;
  openLink: (url: string) => void;
  /** Shows any rejection as a danger toast. */
  reportError: (rejection: unknown) => void;
  /** Reads the download list again; a rejection reaches the caller. */
  refreshDownloads: () => Promise<void>;
}

export const LauncherContext = createContext<LauncherStore | null>(null);

export function useLauncher(): LauncherStore {
  const store = useContext(LauncherContext);
  if (!store) throw new Error("useLauncher() needs a <LauncherProvider> above it");
  return store;
}
