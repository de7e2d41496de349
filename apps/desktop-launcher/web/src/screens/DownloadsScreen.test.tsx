import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { catalogStatus, downloadTask, libraryItem, libraryPage } from "@harventa/ui/test-fixtures";
import type { DownloadTask } from "@harventa/ui";
import { fakeApi, renderLauncher, toasts, type FakeApi } from "../testing";
import { DownloadsScreen } from "./DownloadsScreen";

async function downloads(tasks: DownloadTask[], api: FakeApi = fakeApi()) {
  api.listDownloads.mockResolvedValue(tasks);
  const launcher = renderLauncher(<DownloadsScreen />, api);
  await act(async () => {});
  return launcher;
}

const task = (task_id: string, state: DownloadTask["state"], overrides: Partial<DownloadTask> = {}) =>
  downloadTask({ task_id, product_id: `product-${task_id}`, title: `Prodotto ${task_id}`, state, simulated: false, ...overrides });
const sectionTitles = () => [...document.querySelectorAll(".hvt-section__title")].map((title) => title.textContent);
const titlesIn = (index: number) =>
  [...document.querySelectorAll(".hvt-section")[index]!.querySelectorAll(".hvt-download__link")].map((link) => link.textContent);
const celebrated = () => [...document.querySelectorAll(".hvt-download--celebrate .hvt-download__link")].map((link) => link.textContent);

describe("DownloadsScreen", () => {
  it("shows the empty state without tasks", async () => {
    await downloads([]);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Download");
    expect(document.querySelector(".hvt-empty__title")!.textContent).toBe("Nessun download");
    expect(document.querySelector(".hvt-notice")).toBeNull();
  });

  it("keeps failed and paused tasks with the running ones in list order, and shows the finished ones newest first", async () => {
    await downloads([
      task("1", "completed"),
      task("2", "failed", { error: "network" }),
      task("3", "cancelled"),
      task("4", "paused"),
      task("5", "downloading"),
    ]);
    expect(sectionTitles()).toEqual(["In corso (3)", "Terminati (2)"]);
    expect(titlesIn(0)).toEqual(["Prodotto 2", "Prodotto 4", "Prodotto 5"]);
    expect(titlesIn(1)).toEqual(["Prodotto 3", "Prodotto 1"]);
    expect(screen.getByRole("button", { name: "Riprendi: Prodotto 2" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Annulla: Prodotto 2" })).toBeTruthy();
    expect(document.querySelector(".hvt-page__content > .hvt-notice")).toBeNull();
  });

  it("warns about simulation as soon as one task of either section is simulated", async () => {
    await downloads([task("1", "downloading"), task("2", "completed", { simulated: true })]);
    const notice = document.querySelector(".hvt-page__content > .hvt-notice")!;
    expect(notice.classList.contains("hvt-notice--warning")).toBe(true);
    expect(notice.textContent).toBe("Simulazione: nessun file viene scaricato, verificato o installato davvero.");
  });

  it("celebrates a task that completes while shown, not one completed before the screen opened", async () => {
    const api = fakeApi();
    const { store } = await downloads([task("old", "completed"), task("new", "installing")], api);
    expect(celebrated()).toEqual([]);
    api.listDownloads.mockResolvedValue([task("old", "completed"), task("new", "completed")]);
    await act(() => store.current.refreshDownloads());
    expect(celebrated()).toEqual(["Prodotto new"]);
  });

  it("does not celebrate a task that completed while another screen was shown", async () => {
    const api = fakeApi();
    const { store, rerender } = await downloads([task("1", "downloading")], api);
    rerender(<></>);
    api.listDownloads.mockResolvedValue([task("1", "completed")]);
    await act(() => store.current.refreshDownloads());
    rerender(<DownloadsScreen />);
    expect(titlesIn(0)).toEqual(["Prodotto 1"]);
    expect(celebrated()).toEqual([]);
  });

  it("pauses a task, then reads the list again and reloads the screens; a rejected pause shows one toast", async () => {
    const api = fakeApi();
    const { store } = await downloads([task("7", "downloading")], api);
    const version = store.current.version;
    const calls: string[] = [];
    api.pauseDownload.mockImplementation(async (id) => (calls.push(`pause ${id}`), task("7", "paused")));
    api.listDownloads.mockImplementation(async () => (calls.push("list"), [task("7", "paused")]));
    fireEvent.click(screen.getByRole("button", { name: "Pausa: Prodotto 7" }));
    await act(async () => {});
    expect(calls).toEqual(["pause 7", "list"]);
    expect(store.current.version).toBe(version + 1);
    api.resumeDownload.mockRejectedValue({ code: "conflict", retryable: false, issues: [] });
    fireEvent.click(screen.getByRole("button", { name: "Riprendi: Prodotto 7" }));
    await act(async () => {});
    expect(toasts()).toEqual(["L'operazione è già in corso o non è più valida."]);
    expect(store.current.version).toBe(version + 1);
  });

  it.each([
    ["retry", "failed", "Riprova: Prodotto 1", "retryDownload"],
    ["cancel", "queued", "Annulla: Prodotto 1", "cancelDownload"],
  ] as const)("sends %s with the task's identifier", async (_, state, button, command) => {
    const { api } = await downloads([task("1", state)]);
    fireEvent.click(screen.getByRole("button", { name: button }));
    await act(async () => {});
    expect(api[command]).toHaveBeenCalledWith("1");
  });

  it("gives each card its product's library icon and the catalog's connection", async () => {
    const api = fakeApi();
    const icon = { reference: "x", alt: "Icona di Prodotto 1", url: "http://hvtmedia.localhost/media/x" };
    api.getLibrary.mockResolvedValue(libraryPage([libraryItem("product-1", "installed", "purchase", { icon })]));
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ connection: "offline" }));
    await downloads([task("1", "paused"), task("2", "paused")], api);
    const [first, second] = document.querySelectorAll(".hvt-download__head");
    expect(first!.querySelector("img")!.getAttribute("src")).toBe(icon.url);
    expect(second!.querySelector("img")).toBeNull();
    expect(document.querySelector(".hvt-download__link-state")!.textContent).toBe("Nessuna connessione");
  });
});
