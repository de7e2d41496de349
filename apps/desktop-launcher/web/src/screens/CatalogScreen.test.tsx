import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { productCard } from "@harventa/ui/test-fixtures";
import type { CatalogPage, ProductCard } from "@harventa/ui";
import { fakeApi, pending, renderLauncher, type FakeApi } from "../testing";
import { CatalogScreen } from "./CatalogScreen";
import { catalogMemory, DEFAULT_CATALOG_QUERY, submitCatalogSearch } from "./catalogMemory";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  catalogMemory.filters = DEFAULT_CATALOG_QUERY;
  catalogMemory.text = "";
});

const page = (items: ProductCard[]): CatalogPage => ({
  items,
  total: items.length,
  source: { synthetic: true, offline: false, fetched_at: "2026-10-23T12:00:00Z", origin: "embedded" },
});
const products = (...ids: string[]) => ids.map((id) => productCard({ product_id: id, title: `Prodotto ${id}`, badges: id.startsWith("new") ? ["new"] : [] }));
const wait = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

async function catalogScreen(items: ProductCard[] = products("a", "b"), api: FakeApi = fakeApi()) {
  api.getCatalog.mockResolvedValue(page(items));
  const launcher = renderLauncher(<CatalogScreen />, api);
  await wait();
  return launcher;
}

const search = () => screen.getByRole<HTMLInputElement>("searchbox", { name: "Cerca nel catalogo" });
const select = (name: string) => screen.getByRole<HTMLSelectElement>("combobox", { name });
const chip = (name: string) => screen.getByRole<HTMLInputElement>("checkbox", { name });
const resetButton = () => screen.queryByRole("button", { name: "Azzera i filtri" });
const featured = () => document.querySelector(".hvt-page__content > .hvt-product-card--wide .hvt-product-card__title")?.textContent ?? null;
const gridTitles = () => [...document.querySelectorAll(".hvt-vgrid__cell .hvt-product-card__title")].map((title) => title.textContent);
const lastQuery = (api: FakeApi) => api.getCatalog.mock.lastCall![0];

describe("CatalogScreen", () => {
  it("sends one query 200 ms after the last of three quick keystrokes, offering the reset from the first", async () => {
    const { api } = await catalogScreen();
    expect(api.getCatalog.mock.calls).toEqual([[DEFAULT_CATALOG_QUERY]]);
    for (const text of ["f", "fa", "far"]) {
      fireEvent.change(search(), { target: { value: text } });
      expect(resetButton()).not.toBeNull();
      await wait(150);
    }
    expect(api.getCatalog).toHaveBeenCalledTimes(1);
    await wait(49);
    expect(api.getCatalog).toHaveBeenCalledTimes(1);
    await wait(1);
    expect(api.getCatalog.mock.calls).toEqual([[DEFAULT_CATALOG_QUERY], [{ ...DEFAULT_CATALOG_QUERY, text: "far" }]]);
  });

  it("features the first new product above the grid when unfiltered, and no product once filtered", async () => {
    const { api } = await catalogScreen(products("a", "new-1", "b", "new-2"));
    expect(featured()).toBe("Prodotto new-1");
    expect(gridTitles()).toEqual(["Prodotto a", "Prodotto b", "Prodotto new-2"]);
    // Right below the page's title, the cards' titles are the outline's second level.
    expect(screen.getAllByRole("heading", { level: 2 }).map((title) => title.textContent)).toEqual(["Prodotto new-1", ...gridTitles()]);
    expect(screen.getByText("4 prodotti").getAttribute("role")).toBe("status");
    fireEvent.click(chip("VST3"));
    await wait();
    expect(lastQuery(api).formats).toEqual(["vst3"]);
    expect(featured()).toBeNull();
    // Before the grid is measured it renders the first three cards.
    expect(gridTitles()).toEqual(["Prodotto a", "Prodotto new-1", "Prodotto b"]);
  });

  it("shows a lone new product featured without an empty state, and the empty state without any product", async () => {
    const { unmount } = await catalogScreen(products("new-1"));
    expect(featured()).toBe("Prodotto new-1");
    expect(document.querySelector(".hvt-empty")).toBeNull();
    unmount();
    await catalogScreen([]);
    expect(document.querySelector(".hvt-empty__title")!.textContent).toBe("Nessun prodotto trovato");
    expect(screen.getByText("Nessun prodotto").getAttribute("role")).toBe("status");
  });

  it("applies chips in the order chosen, the category as the only one or none, and the sort", async () => {
    const { api } = await catalogScreen();
    fireEvent.click(chip("macOS"));
    fireEvent.click(chip("Windows"));
    fireEvent.click(chip("Bundle"));
    fireEvent.click(chip("Gratuiti"));
    fireEvent.change(select("Categoria"), { target: { value: "reverb" } });
    fireEvent.change(select("Ordina per"), { target: { value: "title" } });
    await wait();
    expect(lastQuery(api)).toEqual({ text: "", kinds: ["bundle"], os: ["macos", "windows"], formats: [], categories: ["reverb"], license: ["free"], sort: "title" });
    fireEvent.change(select("Categoria"), { target: { value: "all" } });
    await wait();
    expect(lastQuery(api).categories).toEqual([]);
  });

  it("resets every filter and the text at once but keeps the sort", async () => {
    const { api } = await catalogScreen();
    fireEvent.change(select("Ordina per"), { target: { value: "title" } });
    fireEvent.change(select("Categoria"), { target: { value: "eq" } });
    fireEvent.change(search(), { target: { value: "faro" } });
    await wait(200);
    const calls = api.getCatalog.mock.calls.length;
    fireEvent.click(resetButton()!);
    await wait();
    expect(api.getCatalog).toHaveBeenCalledTimes(calls + 1);
    expect(lastQuery(api)).toEqual({ ...DEFAULT_CATALOG_QUERY, sort: "title" });
    expect([select("Categoria").value, search().value, resetButton()]).toEqual(["all", "", null]);
  });

  it("finds its filters and typed text again after leaving, and takes a quick search while shown through the debounce", async () => {
    const { api, unmount } = await catalogScreen();
    fireEvent.click(chip("CLAP"));
    fireEvent.change(select("Ordina per"), { target: { value: "title" } });
    fireEvent.change(search(), { target: { value: "eco lux" } });
    unmount();
    await catalogScreen(undefined, api);
    expect([chip("CLAP").checked, select("Ordina per").value, search().value]).toEqual([true, "title", "eco lux"]);
    await wait(200);
    expect(lastQuery(api)).toMatchObject({ text: "eco lux", formats: ["clap"], sort: "title" });
    act(() => submitCatalogSearch("faro"));
    expect(search().value).toBe("faro");
    const calls = api.getCatalog.mock.calls.length;
    await wait(199);
    expect(api.getCatalog).toHaveBeenCalledTimes(calls);
    await wait(1);
    expect(lastQuery(api)).toMatchObject({ text: "faro", formats: ["clap"] });
  });

  it("shows six card placeholders while loading and the error state when the query fails", async () => {
    const api = fakeApi();
    api.getCatalog.mockReturnValue(pending());
    const { unmount } = renderLauncher(<CatalogScreen />, api);
    expect(screen.getByRole("status", { busy: true }).querySelectorAll(".hvt-skeleton-card")).toHaveLength(6);
    unmount();
    api.getCatalog.mockRejectedValue({ code: "offline", retryable: true, issues: [] });
    renderLauncher(<CatalogScreen />, api);
    await wait();
    expect(within(screen.getByRole("alert")).getByText("Sei offline. Riprova quando torna la connessione.")).toBeTruthy();
  });
});
