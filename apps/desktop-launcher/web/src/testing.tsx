// The launcher page under test: its providers around a fake API object.
import { act, render } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { vi, type Mock } from "vitest";
import { I18nProvider, ToastProvider, type ProductCard, type Session } from "@harventa/ui";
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

/** An API object that answers every command with a plain record; a test replaces the answers it cares about. */
export function fakeApi(): FakeApi {
  return {
    getAppInfo: vi.fn(async () => appInfo()),
    getSession: vi.fn(async () => signedOut),
    signIn: vi.fn(async () => ({ state: "signed_in", display_name: "Mario Rossi", simulated: true }) as Session),
    signOut: vi.fn(async () => signedOut),
    getHome: vi.fn(async () => home()),
    getCatalog: vi.fn(async () => ({ items: [] as ProductCard[], total: 0, source })),
    getProduct: vi.fn(async () => productDetail()),
    getProductActions: vi.fn(async () => productActions()),
    getLibrary: vi.fn(async () => ({ session: signedOut, items: [], source })),
    listAnnouncements: vi.fn(async () => []),
    claimFreeProduct: vi.fn(async () => productActions()),
    startDownload: vi.fn(async () => downloadTask({ state: "queued" })),
    pauseDownload: vi.fn(async () => downloadTask({ state: "paused" })),
    resumeDownload: vi.fn(async () => downloadTask()),
    cancelDownload: vi.fn(async () => null),
    retryDownload: vi.fn(async () => downloadTask()),
    listDownloads: vi.fn(async () => []),
    uninstallProduct: vi.fn(async () => productActions()),
    openProduct: vi.fn(async (product_id: string) => ({ product_id, simulated: true })),
    openExternalLink: vi.fn(async (url: string) => ({ url, opened: false, simulated: true })),
    getSettings: vi.fn(async () => settings()),
    updateSettings: vi.fn(async (patch) => settings(Object.fromEntries(Object.entries(patch).filter(([, value]) => value != null)))),
    getDevState: vi.fn(async () => devState()),
    updateDevState: vi.fn(async () => devState()),
    getCatalogStatus: vi.fn(async () => catalogStatus()),
    refreshCatalog: vi.fn(async () => catalogStatus()),
  };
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
