import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CatalogConnection, DownloadTask } from "../records";
import { downloadTask } from "../testFixtures";
import { renderWithI18n, translator } from "../testUtils";
import { DownloadCard, EtaText } from "./DownloadCard";

function card(task: Partial<DownloadTask>, props: { connection?: CatalogConnection; celebrate?: boolean } = {}) {
  const handlers = { onPause: vi.fn(), onResume: vi.fn(), onRetry: vi.fn(), onCancel: vi.fn() };
  const view = (next: Partial<DownloadTask>) => (
    <DownloadCard task={downloadTask(next)} href="#/product/demo-faro-eq" {...props} {...handlers} />
  );
  const result = renderWithI18n(view(task));
  return { ...handlers, rerender: (next: Partial<DownloadTask>) => result.rerender(view(next)) };
}

const phases = () => [...document.querySelectorAll(".hvt-download__phase")].map((phase) => phase.getAttribute("data-status"));
const buttons = () => [...document.querySelectorAll(".hvt-download__actions button")].map((button) => button.textContent);
const body = () => document.querySelector(".hvt-download__body")!;
const stat = (label: string) =>
  [...document.querySelectorAll(".hvt-download__stats > div")].find((pair) => pair.querySelector("dt")!.textContent === label)!
    .querySelector("dd")!;
const percent = () => document.querySelector(".hvt-download__percent")!.textContent;
const bytes = (value: number) => translator.bytes(value);

describe("DownloadCard", () => {
  it.each<[string, Partial<DownloadTask>, string, (string | null)[], string[], string]>([
    ["queued", { state: "queued" }, "In coda", ["current", "next", "next", "next"], ["Pausa", "Annulla"], "In coda: parte appena"],
    ["downloading", { state: "downloading" }, "Download in corso", ["current", "next", "next", "next"], ["Pausa", "Annulla"], "Scaricati"],
    ["paused", { state: "paused", bytes_done: 400_000 }, "In pausa", ["current", "next", "next", "next"], ["Riprendi", "Annulla"], `Riprendi continua da ${bytes(400_000)}.`],
    ["verifying", { state: "verifying" }, "Verifica dell'integrità", ["done", "current", "next", "next"], [], "Controllo dell'integrità del file"],
    ["installing", { state: "installing" }, "Installer avviato", ["done", "done", "current", "next"], [], "Installer di Windows avviato"],
    ["completed", { state: "completed" }, "Installato", ["done", "done", "done", "done"], [], "Versione 1.0.0 installata"],
    ["failed without error", { state: "failed" }, "Non riuscito", ["failed", "next", "next", "next"], ["Riprova", "Annulla"], "Scaricati"],
    ["failed on the network", { state: "failed", error: "network" }, "Non riuscito", ["failed", "next", "next", "next"], ["Riprendi", "Annulla"], "Connessione interrotta."],
    ["failed unauthorised", { state: "failed", error: "not_authorized" }, "Non riuscito", ["failed", "next", "next", "next"], ["Riprova", "Annulla"], "Il server non ha autorizzato"],
    ["failed its check", { state: "failed", error: "verification_failed" }, "Non riuscito", ["done", "failed", "next", "next"], ["Scarica di nuovo", "Annulla"], "non corrispondono all'impronta"],
    ["failed to start the installer", { state: "failed", error: "install_declined" }, "Non riuscito", ["done", "done", "failed", "next"], ["Avvia di nuovo l'installer", "Annulla"], "L'installer non è stato avviato"],
    ["failed to install", { state: "failed", error: "install_failed" }, "Non riuscito", ["done", "done", "failed", "next"], ["Riprova l'installazione", "Annulla"], "non è terminato correttamente"],
    ["cancelled", { state: "cancelled" }, "Annullato", [], [], "Operazione annullata."],
  ])("%s: its state, phases, buttons and body", (_, task, pill, phaseList, buttonList, text) => {
    card(task);
    expect(document.querySelector(".hvt-download__badges .hvt-status")!.textContent).toBe(pill);
    expect(phases()).toEqual(phaseList);
    expect(buttons()).toEqual(buttonList);
    expect(body().textContent).toContain(text);
  });

  it("marks the phases for assistive technology: the list's name, the current step and each status", () => {
    card({ state: "failed", error: "verification_failed" });
    const list = screen.getByRole("list", { name: "Fasi di Faro EQ" });
    expect(list.tagName).toBe("OL");
    expect(within(list).getAllByRole("listitem").map((item) => item.textContent)).toEqual([
      "Downloadcompletata",
      "Verifica SHA-256non riuscita",
      "3Installazioneda fare",
      "4Prontoda fare",
    ]);
    expect(list.querySelector(".hvt-download__phase--failed")).not.toBeNull();
    expect(list.querySelector("[aria-current]")).toBeNull();
  });

  it("shows the transfer view after a failed download with the meter at its best, and the bytes note after a failed check", () => {
    const { rerender } = card({ state: "downloading", bytes_done: 600_000 });
    rerender({ state: "failed", error: "network", bytes_done: 400_000 });
    expect(percent()).toBe("60%");
    expect(screen.getByRole("progressbar", { name: "Download di Faro EQ" }).getAttribute("aria-valuenow")).toBe("60");
    expect(stat("Scaricati").textContent).toBe(`${bytes(400_000)} di ${bytes(1_000_000)}`);
    rerender({ state: "failed", error: "verification_failed", bytes_done: 1_000_000 });
    expect(document.querySelector(".hvt-download__meter")).toBeNull();
    expect(body().querySelector(".hvt-download__note")!.textContent).toBe(`${bytes(1_000_000)} di ${bytes(1_000_000)}`);
    expect(body().querySelector(".hvt-notice--danger")).not.toBeNull();
  });

  it("never shows less than it showed for the same task, nor a whole percent not yet received; a new task starts again", () => {
    const { rerender } = card({ bytes_done: 0, bytes_total: 0 });
    expect(percent()).toBe("0%");
    rerender({ bytes_done: 996, bytes_total: 1000 });
    expect(percent()).toBe("99%");
    rerender({ bytes_done: 100, bytes_total: 1000 });
    expect(percent()).toBe("99%");
    rerender({ task_id: "task-2", bytes_done: 100, bytes_total: 1000 });
    expect(percent()).toBe("10%");
  });

  it.each<[string, Partial<DownloadTask>, CatalogConnection | undefined, string, string, string]>([
    ["receiving", { speed_bytes_per_second: 2_500_000, eta_seconds: 3725 }, "offline", "2,5 MB/s", "1 h 2 min", "Dati in arrivo"],
    ["measuring", { speed_bytes_per_second: 0, eta_seconds: 125 }, "online", "Misurazione…", "2 min 5 s", "Server raggiungibile"],
    ["paused", { state: "paused", speed_bytes_per_second: 0, eta_seconds: 59 }, "server_error", "Ferma", "Non calcolabile", "Server non raggiungibile"],
    ["queued, connection unknown", { state: "queued", eta_seconds: null }, undefined, "Ferma", "Non calcolabile", "Misurazione…"],
    ["without an estimate", { eta_seconds: null, speed_bytes_per_second: 10 }, "offline", "10 byte/s", "Non calcolabile", "Dati in arrivo"],
  ])("statistics while %s", (_, task, connection, speed, eta, link) => {
    card(task, { connection });
    expect([stat("Velocità").textContent, stat("Tempo rimanente").textContent, stat("Connessione").textContent]).toEqual([speed, eta, link]);
  });

  it("tells a simulated task from a real one while installing and once completed", () => {
    const { rerender } = card({ state: "installing", simulated: false });
    const facts = () => body().querySelector(".hvt-download__facts")!.textContent;
    expect(facts()).toBe("Integrità verificata (SHA-256) · L'installer non comunica l'avanzamento e non si può annullare da qui.");
    expect(screen.getByRole("progressbar", { name: "Installazione di Faro EQ" }).hasAttribute("aria-valuenow")).toBe(false);
    rerender({ state: "installing", simulated: true });
    expect(facts()).toBe("L'installer non comunica l'avanzamento e non si può annullare da qui.");
    rerender({ state: "completed", kind: "update", version: "2.1.0", simulated: true });
    expect(document.querySelector(".hvt-download__ready-title")!.textContent).toBe("Aggiornato alla versione 2.1.0");
    expect(body().querySelector(".hvt-download__note")!.textContent).toBe("Simulazione completata: nessun file è stato scaricato o installato.");
    expect(phases()).toEqual(["done", "done", "done", "done"]);
    rerender({ state: "completed", simulated: false });
    expect(body().querySelector(".hvt-download__note")!.textContent).toBe("Integrità verificata e plugin VST3 trovato: è pronto nella tua DAW.");
  });

  it("heads the card with the product link, kind and version, the simulation badge and the state, and marks what the stylesheet needs", () => {
    const { rerender } = card({ state: "downloading", kind: "update", version: "2.0.0" }, { celebrate: true });
    const article = document.querySelector("article")!;
    expect(screen.getByRole("link", { name: "Apri la scheda di Faro EQ" }).getAttribute("href")).toBe("#/product/demo-faro-eq");
    expect(document.querySelector(".hvt-download__meta")!.textContent).toBe("Aggiornamento · versione 2.0.0");
    expect(document.querySelector(".hvt-download__badges .hvt-badge--warning")!.textContent).toBe("Simulazione");
    expect(document.querySelector(".hvt-download__badges .hvt-status--accent")).not.toBeNull();
    expect([article.classList.contains("hvt-download--celebrate"), article.dataset.tilt, article.dataset.state, article.hasAttribute("data-running")]).toEqual([
      true,
      "hero",
      "downloading",
      true,
    ]);
    rerender({ state: "paused", simulated: false });
    expect(article.hasAttribute("data-running")).toBe(false);
    expect(document.querySelector(".hvt-download__badges .hvt-badge")).toBeNull();
  });

  it("reports each button with the task's title in its name", () => {
    const { onPause, onResume, onRetry, onCancel, rerender } = card({ state: "downloading" });
    fireEvent.click(screen.getByRole("button", { name: "Pausa: Faro EQ" }));
    fireEvent.click(screen.getByRole("button", { name: "Annulla: Faro EQ" }));
    rerender({ state: "paused" });
    fireEvent.click(screen.getByRole("button", { name: "Riprendi: Faro EQ" }));
    rerender({ state: "failed", error: "install_failed" });
    fireEvent.click(screen.getByRole("button", { name: "Riprova l'installazione: Faro EQ" }));
    expect([onPause, onCancel, onResume, onRetry].map((handler) => handler.mock.calls.length)).toEqual([1, 1, 1, 1]);
  });
});

describe("EtaText", () => {
  it.each([
    [3725, "1 h 2 min"],
    [3600, "1 h 0 min"],
    [125, "2 min 5 s"],
    [60, "1 min 0 s"],
    [59, "59 s"],
  ])("reads %s seconds as «%s»", (seconds, text) => {
    renderWithI18n(<p>
      <EtaText seconds={seconds} />
    </p>);
    expect(document.querySelector("p")!.textContent).toBe(text);
  });
});
