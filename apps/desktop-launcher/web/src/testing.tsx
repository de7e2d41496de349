// The launcher page under test: its providers around a fake API object.
import { act, render } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { vi, type Mock } from "vitest";
import { COMMANDS, I18nProvider, ToastProvider, type ProductCard, type Session } from "@harventa/ui";
import {
  appInfo,
  catalogStatus,
  devState,
  downloadTask,
  home,
  productActions,
  productDetail,
  settings,
} from "@harventa/ui/test-fixtures";
import { ApiProvider, type LauncherApi } from "./apiContext";
import { launcherTranslator } from "./bootstrap";
import { LauncherProvider } from "./store/LauncherProvider";
import { useLauncher, type LauncherStore } from "./store/launcherContext";

export type FakeApi = { [K in keyof LauncherApi]: Mock<LauncherApi[K]> };

const source = { synthetic: true, offline: false, fetched_at: "2026-10-23T12:00:00Z", origin: "embedded" } as const;
const signedOut: Session = { state: "signed_out", simulated: true };

/** The plain record each command answers in tests; a command not listed here answers null. */
const PLAIN_ANSWERS: { [K in keyof LauncherApi]?: LauncherApi[K] } = {
  getAppInfo: async () => appInfo(),
  getSession: async () => signedOut,
  signIn: async () => ({ state: "signed_in", display_name: "Mario Rossi", simulated: true }) as Session,
  signOut: async () => signedOut,
  getHome: async () => home(),
  getCatalog: async () => ({ items: [] as ProductCard[], total: 0, source }),
  getProduct: async () => productDetail(),
  getProductActions: async () => productActions(),
  getLibrary: async () => ({ session: signedOut, items: [], source }),
  listAnnouncements: async () => [],
  claimFreeProduct: async () => productActions(),
  startDownload: async () => downloadTask({ state: "queued" }),
  pauseDownload: async () => downloadTask({ state: "paused" }),
  resumeDownload: async () => downloadTask(),
  retryDownload: async () => downloadTask(),
  listDownloads: async () => [],
  uninstallProduct: async () => productActions(),
  openProduct: async (product_id) => ({ product_id, simulated: true }),
  openExternalLink: async (url) => ({ url, opened: false, simulated: true }),
  getSettings: async () => settings(),
  updateSettings: async (patch) => settings(Object.fromEntries(Object.entries(patch).filter(([, value]) => value != null))),
  getDevState: async () => devState(),
  updateDevState: async () => devState(),
  getCatalogStatus: async () => catalogStatus(),
  refreshCatalog: async () => catalogStatus(),
};

/** An API object with one mock per command answering its plain record; a test replaces the answers it cares about. */
export function fakeApi(): FakeApi {
  const operations = Object.keys(COMMANDS) as (keyof LauncherApi)[];
  return Object.fromEntries(operations.map((operation) => [operation, vi.fn(PLAIN_ANSWERS[operation] ?? (async () => null))])) as FakeApi;
}

/** A never-settling answer, for a command that is still running. */
export const pending = <T,>() => new Promise<T>(() => {});

/** The store as the last render saw it. */
export interface StoreProbe {
  current: LauncherStore;
}

function Probe({ report }: { report: (store: LauncherStore) => void }) {
  report(useLauncher());
  return null;
}

/** Renders `ui` inside the launcher's translator, toasts, the given API and the store. */
export function renderLauncher(ui: ReactElement | null, api: FakeApi = fakeApi()) {
  const store = {} as StoreProbe;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <I18nProvider translator={launcherTranslator}>
      <ToastProvider>
        <ApiProvider value={api}>
          <LauncherProvider>
            <Probe report={(seen) => (store.current = seen)} />
            {children}
          </LauncherProvider>
        </ApiProvider>
      </ToastProvider>
    </I18nProvider>
  );
  return { api, store, ...render(ui ?? <></>, { wrapper }) };
}

/** The texts of the toasts on screen. */
export const toasts = () => [...document.querySelectorAll(".hvt-toast__message")].map((node) => node.textContent);

/** Waits for the hash change that `change` causes to reach the page. */
export async function followHash(change: () => void) {
  const changed = new Promise((resolve) => window.addEventListener("hashchange", resolve, { once: true }));
  change();
  await act(() => changed);
}
