import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { catalogStatus, devState, downloadTask, productCard } from "@harventa/ui/test-fixtures";
import { fakeApi, renderLauncher, toasts, type FakeApi } from "../testing";
import { offlineSince } from "./catalogStatus";
import { useLauncher, useLauncherQuery } from "./launcherContext";

beforeEach(() => {
  vi.useFakeTimers();
  Object.defineProperty(document, "visibilityState", { configurable: true, value: "visible" });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.documentElement.removeAttribute("data-motion");
  delete (document as { visibilityState?: string }).visibilityState;
});

/** Lets answers already given arrive, and timers due within `ms` run. */
const wait = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

async function started(api: FakeApi = fakeApi()) {
  const launcher = renderLauncher(null, api);
  await wait();
  return launcher;
}

describe("start", () => {
  it("stores what the five calls answer and writes the motion preference on the root", async () => {
    const api = fakeApi();
    api.getSettings.mockResolvedValue({ ...(await api.getSettings()), reduce_motion: "on" });
    const { store } = await started(api);
    expect([store.current.info?.version, store.current.session?.state, store.current.dev?.demo_clock]).toEqual([
      "1.0.1",
      "signed_out",
      "2026-10-23T12:00:00Z",
    ]);
    expect(document.documentElement.getAttribute("data-motion")).toBe("reduced");
  });

  it("stores nothing of the five when one fails, shows one danger toast, and polls the status regardless", async () => {
    const api = fakeApi();
    api.getSession.mockRejectedValue({ code: "offline", retryable: true, issues: [] });
    api.getDevState.mockRejectedValue("shell text");
    const { store } = await started(api);
    expect([store.current.info, store.current.session, store.current.settings, store.current.dev]).toEqual([null, null, null, null]);
    expect(toasts()).toEqual(["Sei offline. Riprova quando torna la connessione."]);
    expect(store.current.catalog).not.toBeNull();
  });
});

describe("catalog status", () => {
  it("polls every second until a status arrives, then once at once and every 15 seconds", async () => {
    const api = fakeApi();
    api.getCatalogStatus.mockRejectedValue("not yet");
    await started(api);
    await wait(3000);
    expect(api.getCatalogStatus).toHaveBeenCalledTimes(4);
    api.getCatalogStatus.mockResolvedValue(catalogStatus());
    await wait(1000);
    // The answer switches the poll to the slow pace, which starts with a call of its own.
    expect(api.getCatalogStatus).toHaveBeenCalledTimes(6);
    await wait(14_999);
    expect(api.getCatalogStatus).toHaveBeenCalledTimes(6);
    await wait(1);
    expect(api.getCatalogStatus).toHaveBeenCalledTimes(7);
  });

  it("polls every second while a refresh runs", async () => {
    const api = fakeApi();
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ refreshing: true }));
    await started(api);
    await wait(5000);
    expect(api.getCatalogStatus).toHaveBeenCalledTimes(6);
  });

  it("reloads the screens when revision, origin or connection change, not when only the times do", async () => {
    const api = fakeApi();
    const { store } = await started(api);
    const version = store.current.version;
    const answer = async (status: ReturnType<typeof catalogStatus>) => {
      api.refreshCatalog.mockResolvedValueOnce(status);
      act(() => store.current.refreshCatalog());
      await wait();
      return store.current.version - version;
    };
    expect(await answer(catalogStatus({ checked_at: "2026-10-23T12:30:00Z", fetched_at: "2026-10-23T12:30:00Z" }))).toBe(0);
    expect(await answer(catalogStatus({ revision: 8 }))).toBe(1);
    expect(await answer(catalogStatus({ revision: 8, connection: "offline" }))).toBe(2);
    expect(await answer(catalogStatus({ revision: 8, connection: "offline", origin: "cache" }))).toBe(3);
  });

  it.each([
    ["online", { connection: "online" }, devState(), null],
    ["offline with a fetch time", { connection: "offline" }, devState(), "2026-10-23T11:00:00Z"],
    ["offline without a fetch time", { connection: "offline", fetched_at: null }, devState(), "2026-10-23T12:00:00Z"],
    ["offline, no fetch time, no developer state", { connection: "offline", fetched_at: null }, null, "2026-10-23T11:59:00Z"],
    ["offline with no time at all", { connection: "offline", fetched_at: null, checked_at: null }, null, null],
  ] as const)("is %s since %s", (_, status, dev, since) => {
    expect(offlineSince(catalogStatus(status), dev)).toBe(since);
  });
});

describe("download poll", () => {
  it("re-reads the list every 400 ms while a task is active and stops when none is", async () => {
    const api = fakeApi();
    api.listDownloads.mockResolvedValue([downloadTask({ state: "downloading" })]);
    await started(api);
    await wait(1200);
    expect(api.listDownloads).toHaveBeenCalledTimes(4);
    api.listDownloads.mockResolvedValue([downloadTask({ state: "paused" }), downloadTask({ task_id: "task-2", state: "failed" })]);
    await wait(400);
    await wait(2000);
    expect(api.listDownloads).toHaveBeenCalledTimes(5);
  });

  it("toasts a completion once, never one that was complete at start, and reloads the screens", async () => {
    const api = fakeApi();
    const done = downloadTask({ task_id: "old", state: "completed", title: "Eco" });
    api.listDownloads.mockResolvedValue([done, downloadTask({ state: "installing" })]);
    const { store } = await started(api);
    const version = store.current.version;
    api.listDownloads.mockResolvedValue([done, downloadTask({ state: "completed" }), downloadTask({ task_id: "t3", simulated: false, state: "completed", title: "Orbita" })]);
    await wait(400);
    await wait(2000);
    expect(toasts()).toEqual(["Faro EQ installato (simulato).", "Orbita è installato: lo trovi nella tua DAW."]);
    expect(store.current.version).toBe(version + 1);
    act(() => void store.current.refreshDownloads());
    await wait();
    expect(toasts()).toHaveLength(2);
  });

  it("reports each failed poll as a danger toast", async () => {
    const api = fakeApi();
    api.listDownloads.mockResolvedValueOnce([downloadTask()]).mockRejectedValue({ code: "internal", retryable: false, issues: [] });
    await started(api);
    await wait(800);
    expect(toasts()).toEqual(["Errore interno dell'applicazione.", "Errore interno dell'applicazione."]);
  });
});

describe("focus", () => {
  const focus = () => act(() => void window.dispatchEvent(new Event("focus")));

  it("refreshes the catalog at the first focus and then at most once a minute, and never while hidden", async () => {
    const { api } = await started();
    focus();
    focus();
    await wait(59_999);
    focus();
    expect(api.refreshCatalog).toHaveBeenCalledTimes(1);
    await wait(1);
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "hidden" });
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(api.refreshCatalog).toHaveBeenCalledTimes(1);
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "visible" });
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(api.refreshCatalog).toHaveBeenCalledTimes(2);
    expect(api.getLibrary).not.toHaveBeenCalled();
  });

  it("re-reads the library after a buy-on-site click, at most every 15 s for 30 minutes; a card without a site does nothing", async () => {
    const { api, store } = await started();
    act(() => store.current.runCommand(productCard({ site_url: null }), "buy_on_site"));
    focus();
    expect(api.getLibrary).not.toHaveBeenCalled();
    expect(api.openExternalLink).not.toHaveBeenCalled();
    act(() => store.current.runCommand(productCard(), "buy_on_site"));
    expect(api.openExternalLink).toHaveBeenCalledWith("https://harventa.example/products/faro-eq");
    await wait();
    expect(toasts()).toEqual(["Link simulato, si aprirebbe nel browser: https://harventa.example/products/faro-eq"]);
    const version = store.current.version;
    focus();
    await wait();
    expect(api.getLibrary).toHaveBeenCalledTimes(1);
    expect(store.current.version).toBe(version + 1);
    await wait(14_999);
    focus();
    await wait(1);
    focus();
    expect(api.getLibrary).toHaveBeenCalledTimes(2);
    await wait(1_800_000);
    focus();
    expect(api.getLibrary).toHaveBeenCalledTimes(2);
  });
});

describe("product actions", () => {
  it("marks the product busy while it installs, toasts, re-reads the downloads and reloads the screens", async () => {
    const api = fakeApi();
    let answer!: (task: Awaited<ReturnType<FakeApi["startDownload"]>>) => void;
    api.startDownload.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { store } = await started(api);
    const version = store.current.version;
    act(() => store.current.runCommand(productCard(), "install"));
    expect(store.current.busyProduct).toBe("demo-faro-eq");
    answer(downloadTask({ simulated: false }));
    await wait();
    expect(api.startDownload).toHaveBeenCalledWith("demo-faro-eq");
    expect(api.listDownloads).toHaveBeenCalledTimes(2);
    expect(toasts()).toEqual(["Download di Faro EQ avviato."]);
    expect([store.current.busyProduct, store.current.version]).toEqual([null, version + 1]);
  });

  it("keeps a product busy while its own action runs, whichever action ends first", async () => {
    const api = fakeApi();
    const answers: Record<string, () => void> = {};
    api.openProduct.mockImplementation((id) => new Promise((resolve) => (answers[id] = () => resolve({ product_id: id, simulated: true }))));
    const { store } = await started(api);
    act(() => store.current.runCommand(productCard({ product_id: "a" }), "open"));
    act(() => store.current.runCommand(productCard({ product_id: "b" }), "open"));
    expect(store.current.busyProduct).toBe("b");
    answers.a!();
    await wait();
    expect(store.current.busyProduct).toBe("b");
    act(() => store.current.runCommand(productCard({ product_id: "c" }), "open"));
    answers.c!();
    await wait();
    expect(store.current.busyProduct).toBe("b");
    answers.b!();
    await wait();
    expect(store.current.busyProduct).toBeNull();
  });

  it("reloads the screens after a claim that succeeded even when re-reading the downloads failed", async () => {
    const api = fakeApi();
    const { store } = await started(api);
    const version = store.current.version;
    api.listDownloads.mockRejectedValue({ code: "server_unavailable", retryable: true, issues: [] });
    act(() => store.current.runCommand(productCard(), "claim_free"));
    await wait();
    expect(toasts()).toEqual(["Faro EQ aggiunto alla tua libreria.", "Il server non risponde. Riprova tra poco."]);
    expect([store.current.version, store.current.busyProduct]).toEqual([version + 1, null]);
  });

  it("does not reload the screens when the call itself fails", async () => {
    const api = fakeApi();
    api.openProduct.mockRejectedValue({ code: "not_allowed", retryable: false, issues: [] });
    const { store } = await started(api);
    const version = store.current.version;
    act(() => store.current.runCommand(productCard(), "open"));
    await wait();
    expect(toasts()).toEqual(["Operazione non consentita."]);
    expect([store.current.version, store.current.busyProduct, api.listDownloads.mock.calls.length]).toEqual([version, null, 1]);
  });

  it("acts on the product's last unfinished task, and does nothing without one", async () => {
    const api = fakeApi();
    api.listDownloads.mockResolvedValue([
      downloadTask({ task_id: "t1", state: "failed" }),
      downloadTask({ task_id: "t2", state: "paused" }),
      downloadTask({ task_id: "t3", state: "completed" }),
      downloadTask({ task_id: "t4", product_id: "other", state: "paused" }),
    ]);
    const { store } = await started(api);
    act(() => store.current.runCommand(productCard(), "resume"));
    act(() => store.current.runCommand(productCard({ product_id: "none" }), "pause"));
    act(() => store.current.runCommand(productCard(), "queued"));
    await wait();
    expect(api.resumeDownload.mock.calls).toEqual([["t2"]]);
    expect(api.pauseDownload).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
  });

  it("routes sign-in to the account and the bundle to its own page", async () => {
    const { store } = await started();
    act(() => store.current.runCommand(productCard(), "sign_in"));
    expect(window.location.hash).toBe("#/account");
    act(() => store.current.runCommand(productCard({ product_id: "demo suite" }), "view_included"));
    expect(window.location.hash).toBe("#/product/demo%20suite");
  });

  it("asks before uninstalling and reloads the screens after it", async () => {
    const api = fakeApi();
    const { store } = await started(api);
    const version = store.current.version;
    act(() => store.current.runCommand(productCard(), "uninstall"));
    const dialog = screen.getByRole("dialog", { hidden: true });
    expect(dialog.querySelector("h2")!.textContent).toBe("Disinstallare Faro EQ?");
    fireEvent.click(screen.getByRole("button", { name: "Annulla", hidden: true }));
    expect(api.uninstallProduct).not.toHaveBeenCalled();
    act(() => store.current.runCommand(productCard(), "uninstall"));
    fireEvent.submit(dialog.querySelector("form")!);
    await wait();
    expect(api.uninstallProduct).toHaveBeenCalledWith("demo-faro-eq");
    expect(toasts()).toEqual(["Faro EQ disinstallato (simulato)."]);
    expect(store.current.version).toBe(version + 1);
    expect((dialog as HTMLDialogElement).open).toBe(false);
  });
});

describe("account, settings and developer switches", () => {
  it("signIn resolves true after a sign-in and false after a failure", async () => {
    const api = fakeApi();
    const { store } = await started(api);
    const outcome: boolean[] = [];
    await act(async () => void outcome.push(await store.current.signIn()));
    expect(store.current.session).toEqual({ state: "signed_in", display_name: "Mario Rossi", simulated: true });
    api.signIn.mockRejectedValue({ code: "offline", retryable: true, issues: [] });
    await act(async () => void outcome.push(await store.current.signIn()));
    expect(outcome).toEqual([true, false]);
    expect(toasts()).toEqual(["Accesso simulato completato.", "Sei offline. Riprova quando torna la connessione."]);
  });

  it("saves settings with a toast, reloading the screens only for a channel change", async () => {
    const { api, store } = await started();
    const version = store.current.version;
    act(() => void store.current.updateSettings({ bandwidth_limit_kbps: 8000 }));
    await wait();
    expect(store.current.version).toBe(version);
    act(() => void store.current.updateSettings({ reduce_motion: "on" }));
    await wait();
    expect(document.documentElement.getAttribute("data-motion")).toBe("reduced");
    act(() => void store.current.updateSettings({ channel: "beta" }));
    await wait();
    expect(store.current.version).toBe(version + 1);
    expect(api.updateSettings.mock.calls).toEqual([[{ bandwidth_limit_kbps: 8000 }], [{ reduce_motion: "on" }], [{ channel: "beta" }]]);
    expect(toasts()).toEqual(Array(3).fill("Impostazioni salvate."));
  });

  it("after a developer switch re-reads the session, the status and the downloads, and stops at the first failure", async () => {
    const api = fakeApi();
    const { store } = await started(api);
    const version = store.current.version;
    act(() => void store.current.updateDev({ offline: true }));
    await wait();
    const steps = [api.updateDevState, api.getSession, api.getCatalogStatus, api.listDownloads];
    const lastCalls = () => steps.map((step) => step.mock.invocationCallOrder.at(-1)!);
    expect(lastCalls()).toEqual([...lastCalls()].sort((a, b) => a - b));
    expect(store.current.version).toBe(version + 1);
    const before = lastCalls();
    api.getSession.mockRejectedValueOnce({ code: "internal", retryable: false, issues: [] });
    act(() => void store.current.updateDev({ offline: false }));
    await wait();
    expect(lastCalls().slice(2)).toEqual(before.slice(2));
    expect([store.current.version, toasts()]).toEqual([version + 1, ["Errore interno dell'applicazione."]]);
  });

  it("refuses to work outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Orphan() {
      useLauncher();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow("useLauncher() needs a <LauncherProvider> above it");
  });
});

describe("queries", () => {
  function Reader({ name, load }: { name: string; load: () => Promise<unknown> }) {
    useLauncherQuery(name, load);
    return null;
  }

  it("share one call per key and reload only what an invalidation names", async () => {
    const api = fakeApi();
    const { store } = renderLauncher(
      <>
        <Reader name="library" load={api.getLibrary} />
        <Reader name="library" load={api.getLibrary} />
        <Reader name="session" load={api.getSession} />
        <Reader name="product:a" load={() => api.getProduct("a")} />
        <Reader name="product:b" load={() => api.getProduct("b")} />
      </>,
      api,
    );
    await wait();
    const calls = () => [api.getLibrary.mock.calls.length, api.getSession.mock.calls.length - 1, api.getProduct.mock.calls.map(([id]) => id)];
    expect(calls()).toEqual([1, 1, ["a", "b"]]);
    act(() => store.current.runCommand(productCard({ product_id: "a" }), "open"));
    await wait();
    expect(calls()).toEqual([2, 1, ["a", "b", "a"]]);
    act(() => store.current.invalidate(["product:"]));
    await wait();
    expect(calls()).toEqual([2, 1, ["a", "b", "a", "a", "b"]]);
    act(() => store.current.invalidate());
    await wait();
    expect(calls()).toEqual([3, 2, ["a", "b", "a", "a", "b", "a", "b"]]);
  });

  it("run a download task's action on that task, guarded like every product action", async () => {
    const api = fakeApi();
    let answer!: () => void;
    api.pauseDownload.mockReturnValue(new Promise((resolve) => (answer = () => resolve(downloadTask({ state: "paused" })))));
    const { store } = await started(api);
    act(() => store.current.runTaskCommand(downloadTask({ task_id: "t9" }), "pause"));
    expect([api.pauseDownload.mock.calls, store.current.busyProduct]).toEqual([[["t9"]], "demo-faro-eq"]);
    answer();
    await wait();
    expect(store.current.busyProduct).toBeNull();
  });
});
