import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { appInfo, catalogStatus, downloadTask, home } from "@harventa/ui/test-fixtures";
import type { AppInfo, CatalogStatus, Home } from "@harventa/ui";
import { launcherTranslator } from "../bootstrap";
import { catalogMemory, DEFAULT_CATALOG_QUERY } from "../screens/catalogMemory";
import { fakeApi, followHash, renderLauncher, type FakeApi } from "../testing";
import { LauncherShell } from "./LauncherShell";

afterEach(() => {
  vi.restoreAllMocks();
  catalogMemory.filters = DEFAULT_CATALOG_QUERY;
  catalogMemory.text = "";
});

async function shell(api: FakeApi = fakeApi(), hash = "#/") {
  window.location.hash = hash;
  const launcher = renderLauncher(<LauncherShell />, api);
  await act(async () => {});
  return launcher;
}

const go = (hash: string) => followHash(() => (window.location.hash = hash));
const heading = () => screen.getByRole("heading", { level: 1 }).textContent;
const current = () => screen.getAllByRole("link", { current: "page" }).map((link) => link.textContent);
const bottomLinks = () => [...document.querySelectorAll(".hvt-nav__bottom .hvt-nav__item")].map((link) => link.textContent);
const main = () => screen.getByRole("main");

function withInfo(info: Partial<AppInfo>) {
  const api = fakeApi();
  api.getAppInfo.mockResolvedValue(appInfo(info));
  return api;
}

describe("routes", () => {
  it("shows Home for the demo route of a release build and keeps the hash", async () => {
    await shell(withInfo({ build_channel: "release" }), "#/demo");
    expect(heading()).toBe("Home");
    expect(current()).toEqual(["Home"]);
    expect(window.location.hash).toBe("#/demo");
    expect(bottomLinks()).toEqual(["Account"]);
  });

  it("offers the demo screen in a developer build, in place of Home once the information arrives, without moving the focus", async () => {
    const api = fakeApi();
    let answer!: (info: AppInfo) => void;
    api.getAppInfo.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    await shell(api, "#/demo");
    expect(heading()).toBe("Home");
    main().scrollTop = 120;
    await act(async () => answer(appInfo({ build_channel: "dev" })));
    expect(heading()).toBe("Strumenti demo");
    expect(current()).toEqual(["Strumenti demo"]);
    expect(bottomLinks()).toEqual(["Account", "Strumenti demo"]);
    expect([main().scrollTop, document.activeElement === main()]).toEqual([120, false]);
  });

  it("starts every new screen at the top with the focus on the main region; products keep the catalog active", async () => {
    await shell();
    main().scrollTop = 300;
    await go("#/product/demo-faro-eq");
    expect([main().scrollTop, document.activeElement === main()]).toEqual([0, true]);
    expect(current()).toEqual(["Catalogo"]);
    expect(screen.getByRole("link", { name: "Torna al catalogo" })).toBeTruthy();
  });

  it("stays on the route when the skip link is followed", async () => {
    await shell(fakeApi(), "#/catalog");
    fireEvent.click(screen.getByRole("link", { name: "Vai al contenuto" }));
    expect(window.location.hash).toBe("#/catalog");
    expect(heading()).toBe("Catalogo");
    expect(document.activeElement).toBe(main());
  });

  it("contains a screen that fails to render: the navigation keeps working", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const api = fakeApi();
    api.getHome.mockResolvedValue({ ...home(), news: null } as unknown as Home);
    await shell(api);
    expect(screen.getByRole("alert").textContent).toContain("Questa schermata ha avuto un errore inatteso.");
    await go("#/catalog");
    expect(heading()).toBe("Catalogo");
  });
});

describe("navigation", () => {
  it("counts the downloads that are not over in the badge, and shows none without any", async () => {
    const api = fakeApi();
    const states = ["paused", "failed", "completed", "cancelled"] as const;
    api.listDownloads.mockResolvedValue(states.map((state, i) => downloadTask({ task_id: `t${i}`, state })));
    const { store } = await shell(api);
    expect(screen.getByRole("link", { name: "Download 2" })).toBeTruthy();
    api.listDownloads.mockResolvedValue([downloadTask({ state: "completed" })]);
    await act(() => store.current.refreshDownloads());
    expect(screen.getByRole("link", { name: "Download" }).querySelector(".hvt-nav__badge")).toBeNull();
  });

  it("shows the footer with version and catalog origin once the information has arrived", async () => {
    const api = fakeApi();
    let answer!: (info: AppInfo) => void;
    api.getAppInfo.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ origin: "cache", fetched_at: "2026-10-23T11:00:00Z" }));
    await shell(api);
    expect(document.querySelector(".hvt-nav__footer")).toBeNull();
    await act(async () => answer(appInfo({ version: "1.0.1", build_channel: "release" })));
    const footer = document.querySelector(".hvt-nav__footer")!;
    const date = launcherTranslator.dateTime("2026-10-23T11:00:00Z");
    expect(footer.textContent).toBe(`Versione 1.0.1 · build releaseCatalogo dalla cache · salvato il ${date}`);
    expect(footer.querySelector("[data-catalog-origin]")!.getAttribute("data-catalog-origin")).toBe("cache");
  });
});

describe("quick search", () => {
  it("is focused by Ctrl+K and Cmd+K from any screen", async () => {
    await shell(fakeApi(), "#/settings");
    const input = screen.getByRole("searchbox", { name: "Ricerca rapida nel catalogo" });
    for (const modifier of [{ ctrlKey: true }, { metaKey: true }]) {
      main().focus();
      expect(fireEvent.keyDown(window, { key: "K", ...modifier })).toBe(false);
      expect(document.activeElement).toBe(input);
    }
    main().focus();
    fireEvent.keyDown(window, { key: "k" });
    expect(document.activeElement).toBe(main());
  });

  it("opens the catalog at its plain route, handing the trimmed text over through the catalog's memory and its event", async () => {
    const { api } = await shell();
    const searches: unknown[] = [];
    const onSearch = (event: Event) => searches.push((event as CustomEvent<unknown>).detail);
    window.addEventListener("hvt:catalog-search", onSearch);
    try {
      const input = screen.getByRole("searchbox", { name: "Ricerca rapida nel catalogo" });
      fireEvent.change(input, { target: { value: "  faro  " } });
      await followHash(() => fireEvent.submit(screen.getByRole("search")));
      expect(window.location.hash).toBe("#/catalog");
      expect(searches).toEqual(["faro"]);
      expect(catalogMemory).toMatchObject({ text: "faro", filters: { text: "faro" } });
      expect(api.getCatalog).toHaveBeenLastCalledWith({ ...DEFAULT_CATALOG_QUERY, text: "faro" });
      expect(screen.getByRole<HTMLInputElement>("searchbox", { name: "Cerca nel catalogo" }).value).toBe("faro");
      expect((input as HTMLInputElement).value).toBe("  faro  ");
      fireEvent.change(input, { target: { value: "   " } });
      fireEvent.submit(screen.getByRole("search"));
      await act(async () => {});
      expect([window.location.hash, searches, catalogMemory.text]).toEqual(["#/catalog", ["faro", ""], ""]);
      expect(screen.getByRole<HTMLInputElement>("searchbox", { name: "Cerca nel catalogo" }).value).toBe("");
    } finally {
      window.removeEventListener("hvt:catalog-search", onSearch);
    }
  });

  it("brings the catalog's last search back through the plain Catalog link", async () => {
    const { api } = await shell(fakeApi(), "#/library");
    fireEvent.change(screen.getByRole("searchbox", { name: "Ricerca rapida nel catalogo" }), { target: { value: "faro" } });
    await followHash(() => fireEvent.submit(screen.getByRole("search")));
    await go("#/library");
    const link = screen.getByRole("link", { name: "Catalogo" });
    expect(link.getAttribute("href")).toBe("#/catalog");
    await go(link.getAttribute("href")!);
    expect(screen.getByRole<HTMLInputElement>("searchbox", { name: "Cerca nel catalogo" }).value).toBe("faro");
    expect(api.getCatalog).toHaveBeenLastCalledWith({ ...DEFAULT_CATALOG_QUERY, text: "faro" });
  });

  it.each([
    ["local", "Locale"],
    ["staging", "Staging"],
    ["production", null],
    [null, null],
  ])("tags the environment %s as %s", async (environment, tag) => {
    const api = fakeApi();
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ environment }));
    await shell(api);
    expect(document.querySelector(".hvt-env-tag")?.textContent ?? null).toBe(tag);
  });
});

describe("catalog status notice", () => {
  const fetched = "2026-10-23T11:00:00Z";
  const date = () => launcherTranslator.dateTime(fetched);

  it.each<[string, Partial<CatalogStatus>, string | null, string | null]>([
    ["online", { connection: "online" }, null, null],
    ["checking without a catalog", { connection: "checking", origin: null }, null, null],
    ["offline", { connection: "offline" }, "Sei offline", `Stai vedendo i contenuti salvati il ${"DATE"}.`],
    ["offline without a catalog", { connection: "offline", origin: null }, "Sei offline", "Su questo computer non ci sono contenuti salvati"],
    ["failing", { connection: "server_error" }, "Servizio non raggiungibile", `Stai vedendo i contenuti salvati il ${"DATE"}.`],
    ["failing, never fetched", { connection: "server_error", fetched_at: null }, "Servizio non raggiungibile", "Stai vedendo i contenuti già caricati."],
  ])("%s", async (_, status, title, body) => {
    const api = fakeApi();
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ fetched_at: fetched, ...status }));
    await shell(api);
    const notice = document.querySelector(".hvt-main__header .hvt-notice");
    expect(notice?.querySelector(".hvt-notice__title")!.textContent ?? null).toBe(title);
    if (body) expect(notice!.textContent).toContain(body.replace("DATE", date()));
  });

  it("retries through the store, disabled while the refresh runs", async () => {
    const api = fakeApi();
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ connection: "offline" }));
    api.refreshCatalog.mockResolvedValue(catalogStatus({ connection: "offline", refreshing: true }));
    await shell(api);
    const notice = document.querySelector<HTMLElement>(".hvt-main__header .hvt-notice")!;
    fireEvent.click(within(notice).getByRole("button", { name: "Riprova" }));
    await waitFor(() => expect(within(notice).getByRole<HTMLButtonElement>("button", { name: "Verifica in corso…" }).disabled).toBe(true));
    expect(api.refreshCatalog).toHaveBeenCalledOnce();
  });
});
