// How much of the page renders again on one tick of the download poll: a
// Profiler around the page counts its commits, and every view of the shared
// package counts its own renders.
import { Profiler } from "react";
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { I18nProvider, ToastProvider } from "@harventa/ui";
import { catalogStatus, downloadTask, home, libraryItem, libraryPage, productCard } from "@harventa/ui/test-fixtures";
import { ApiProvider } from "../apiContext";
import { launcherTranslator } from "../bootstrap";
import { LauncherShell } from "../shell/LauncherShell";
import { fakeApi } from "../testing";
import { LauncherProvider } from "./LauncherProvider";
import { DOWNLOAD_POLL_MS } from "./polling";

const counted = vi.hoisted(() => ({ commits: 0, renders: new Map<string, number>() }));

// Each function component of the package runs inside a counter of its own renders.
vi.mock("@harventa/ui", async (importOriginal) => {
  const ui = await importOriginal<Record<string, unknown>>();
  const counting = (name: string, view: (props: object) => unknown) =>
    function Counted(props: object) {
      counted.renders.set(name, (counted.renders.get(name) ?? 0) + 1);
      return view(props);
    };
  const isFunctionComponent = (name: string, value: unknown) =>
    typeof value === "function" && /^[A-Z]/.test(name) && !(value.prototype as { isReactComponent?: unknown } | undefined)?.isReactComponent;
  return Object.fromEntries(
    Object.entries(ui).map(([name, value]) => [name, isFunctionComponent(name, value) ? counting(name, value as never) : value]),
  );
});

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const cards = Array.from({ length: 6 }, (_, i) => productCard({ product_id: `p${i}`, title: `Prodotto ${i}` }));

interface Tick {
  commits: number;
  /** Renders of the package's views, by view. */
  renders: Record<string, number>;
}

/** The page on `hash` while one download runs, its bytes growing on every read: what each of three poll ticks renders. */
async function ticksOn(hash: string): Promise<Tick[]> {
  const api = fakeApi();
  let bytes = 0;
  api.listDownloads.mockImplementation(async () => [downloadTask({ product_id: "p0", bytes_done: (bytes += 1000) })]);
  api.getHome.mockResolvedValue(home({ news: cards, updates: cards.slice(0, 3) }));
  api.getCatalog.mockResolvedValue({ items: cards, total: cards.length, source: home().source });
  api.getLibrary.mockResolvedValue(libraryPage(cards.map((card) => libraryItem(card.product_id, "owned"))));
  api.getCatalogStatus.mockResolvedValue(catalogStatus());
  window.location.hash = hash;
  render(
    <Profiler id="page" onRender={() => void (counted.commits += 1)}>
      <I18nProvider translator={launcherTranslator}>
        <ToastProvider>
          <ApiProvider value={api}>
            <LauncherProvider>
              <LauncherShell />
            </LauncherProvider>
          </ApiProvider>
        </ToastProvider>
      </I18nProvider>
    </Profiler>,
  );
  await wait(1000);
  const ticks: Tick[] = [];
  for (let tick = 0; tick < 3; tick += 1) {
    counted.commits = 0;
    counted.renders.clear();
    await wait(DOWNLOAD_POLL_MS);
    ticks.push({ commits: counted.commits, renders: Object.fromEntries(counted.renders) });
  }
  expect(api.listDownloads.mock.calls.length).toBeGreaterThan(3);
  return ticks;
}

describe("a download poll tick", () => {
  it.each([
    ["Home", "#/"],
    ["Catalog", "#/catalog"],
    ["Library", "#/library"],
    ["Account", "#/account"],
  ])("renders nothing on the %s screen, which shows no download", async (_, hash) => {
    expect(await ticksOn(hash)).toEqual(Array(3).fill({ commits: 0, renders: {} }));
  });

  it("renders the running download's card and the sections around it on the Downloads screen", async () => {
    expect(await ticksOn("#/downloads")).toEqual(Array(3).fill({ commits: 1, renders: { Page: 1, Notice: 1, Section: 1, DownloadCard: 2 } }));
  });
});
