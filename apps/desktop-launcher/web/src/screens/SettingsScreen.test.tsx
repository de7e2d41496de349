import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { catalogStatus, settings } from "@harventa/ui/test-fixtures";
import type { CatalogStatus, Session, Settings } from "@harventa/ui";
import { launcherTranslator } from "../bootstrap";
import { fakeApi, pending, renderLauncher, toasts, type FakeApi } from "../testing";
import { SettingsScreen } from "./SettingsScreen";

afterEach(() => {
  document.documentElement.removeAttribute("data-motion");
  document.documentElement.removeAttribute("data-palette");
  localStorage.clear();
});

async function settingsScreen(stored: Partial<Settings> = {}, api: FakeApi = fakeApi()) {
  api.getSettings.mockResolvedValue(settings(stored));
  const launcher = renderLauncher(<SettingsScreen />, api);
  await act(async () => {});
  return launcher;
}

function withStatus(status: Partial<CatalogStatus>, api: FakeApi = fakeApi()) {
  api.getCatalogStatus.mockResolvedValue(catalogStatus(status));
  return api;
}

const radio = (name: string) => screen.getByRole<HTMLInputElement>("radio", { name });
const bandwidth = () => screen.getByRole<HTMLSelectElement>("combobox", { name: "Limite di banda" });
const panel = (title: string) => screen.getByRole("region", { name: title });
const facts = (title: string) =>
  Object.fromEntries([...panel(title).querySelectorAll(".hvt-kv__item")].map((item) => [item.querySelector("dt")!.textContent, item.querySelector("dd")!.textContent]));

describe("SettingsScreen", () => {
  it("shows its placeholder until the settings arrive, then the five panels", async () => {
    const api = fakeApi();
    api.getSettings.mockReturnValue(pending());
    renderLauncher(<SettingsScreen />, api);
    await act(async () => {});
    expect(screen.getByRole("status", { busy: true })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Impostazioni");
    await settingsScreen();
    expect([...document.querySelectorAll(".hvt-panel__title")].map((title) => title.textContent)).toEqual([
      "Aspetto",
      "Accessibilità",
      "Download e versioni",
      "Servizio HARVENTA",
      "Informazioni",
    ]);
  });

  it("shows a bandwidth limit that is no option as none, and saves a chosen one as a number without reloading the screens", async () => {
    const { api, store } = await settingsScreen({ bandwidth_limit_kbps: 12345 });
    expect(bandwidth().selectedOptions[0]!.textContent).toBe("Nessun limite");
    const version = store.current.version;
    fireEvent.change(bandwidth(), { target: { value: "40000" } });
    await act(async () => {});
    expect(api.updateSettings).toHaveBeenCalledWith({ bandwidth_limit_kbps: 40000 });
    expect(bandwidth().selectedOptions[0]!.textContent).toBe("5 MB al secondo");
    expect(toasts()).toEqual(["Impostazioni salvate."]);
    expect(store.current.version).toBe(version);
  });

  it("asks before switching to beta: cancelling sends nothing, confirming saves and reloads the screens", async () => {
    const { api, store } = await settingsScreen();
    const version = store.current.version;
    fireEvent.click(radio("Beta"));
    const dialog = screen.getByRole("dialog", { name: "Passare al canale Beta?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Annulla" }));
    expect(api.updateSettings).not.toHaveBeenCalled();
    expect([radio("Stable").checked, radio("Beta").checked]).toEqual([true, false]);
    expect(dialog.hasAttribute("open")).toBe(false);
    fireEvent.click(radio("Beta"));
    fireEvent.click(within(dialog).getByRole("button", { name: "Passa a Beta" }));
    await act(async () => {});
    expect(api.updateSettings).toHaveBeenCalledExactlyOnceWith({ channel: "beta" });
    expect(radio("Beta").checked).toBe(true);
    expect(store.current.version).toBe(version + 1);
  });

  it("switches back to stable at once", async () => {
    const { api } = await settingsScreen({ channel: "beta" });
    fireEvent.click(radio("Stable"));
    await act(async () => {});
    expect(api.updateSettings).toHaveBeenCalledExactlyOnceWith({ channel: "stable" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("reduces motion on the page as soon as the update answers", async () => {
    const { api } = await settingsScreen();
    fireEvent.click(radio("Riduci le animazioni"));
    expect(document.documentElement.getAttribute("data-motion")).toBe("system");
    await act(async () => {});
    expect(api.updateSettings).toHaveBeenCalledWith({ reduce_motion: "on" });
    expect(document.documentElement.getAttribute("data-motion")).toBe("reduced");
  });

  it("keeps the controls as stored when an update is refused, with one danger toast", async () => {
    const api = fakeApi();
    api.updateSettings.mockRejectedValue({ code: "invalid_input", retryable: false, issues: [] });
    await settingsScreen({ reduce_motion: "off" }, api);
    fireEvent.click(radio("Come il sistema"));
    fireEvent.change(bandwidth(), { target: { value: "8000" } });
    await act(async () => {});
    expect([radio("Animazioni complete").checked, bandwidth().value]).toEqual([true, "0"]);
    expect(toasts()).toEqual(["Alcuni dati non sono validi.", "Alcuni dati non sono validi."]);
  });

  it("applies and keeps a chosen appearance without a command or a toast", async () => {
    const { api } = await settingsScreen();
    fireEvent.click(screen.getByRole("radio", { name: "Officina · Chiaro" }));
    expect(document.documentElement.getAttribute("data-palette")).toBe("officina-light");
    expect(localStorage.getItem("harventa.appearance")).toBe('{"style":"officina","scheme":"light"}');
    expect(api.updateSettings).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
  });

  it.each<[string, Partial<CatalogStatus>, Record<string, string>]>([
    [
      "online from the service",
      { connection: "online", environment: "production", origin: "live", fetched_at: "2026-10-23T11:00:00Z" },
      { Connessione: "Online", Ambiente: "Produzione", "Origine del catalogo": "Servizio online", "Ultimo aggiornamento": "DATE" },
    ],
    [
      "offline on the cache",
      { connection: "offline", environment: "local", origin: "cache", fetched_at: "2026-10-23T11:00:00Z" },
      { Connessione: "Offline", Ambiente: "Locale", "Origine del catalogo": "Copia salvata su questo computer", "Ultimo aggiornamento": "DATE" },
    ],
    [
      "failing, of an unknown environment",
      { connection: "server_error", environment: "qa", origin: "embedded", fetched_at: null },
      { Connessione: "Servizio non raggiungibile", Ambiente: "Non disponibile", "Origine del catalogo": "Catalogo demo integrato", "Ultimo aggiornamento": "Non disponibile" },
    ],
    [
      "checking, without anything",
      { connection: "checking", environment: null, origin: null, fetched_at: null },
      { Connessione: "Verifica in corso", Ambiente: "Non disponibile", "Origine del catalogo": "Nessun catalogo", "Ultimo aggiornamento": "Non disponibile" },
    ],
  ])("states the service's connection: %s", async (_, status, expected) => {
    await settingsScreen({}, withStatus(status));
    const date = launcherTranslator.dateTime("2026-10-23T11:00:00Z");
    expect(facts("Servizio HARVENTA")).toEqual(Object.fromEntries(Object.entries(expected).map(([key, value]) => [key, value.replace("DATE", date)])));
  });

  it("checks the service on request, busy while the refresh runs", async () => {
    const api = withStatus({ refreshing: false });
    api.refreshCatalog.mockResolvedValue(catalogStatus({ refreshing: true }));
    await settingsScreen({}, api);
    const button = within(panel("Servizio HARVENTA")).getByRole<HTMLButtonElement>("button", { name: "Controlla ora" });
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ refreshing: true }));
    fireEvent.click(button);
    await act(async () => {});
    expect(api.refreshCatalog).toHaveBeenCalledOnce();
    expect(button.disabled).toBe(true);
  });

  it.each<[string, Session, Partial<CatalogStatus>, string]>([
    ["unavailable", { state: "unavailable" }, {}, "Non ancora collegato a HARVENTA Sites"],
    ["signed in to the web account", { state: "signed_in", display_name: "Mario", simulated: false }, {}, "Account HARVENTA"],
    ["signed in to the demo account", { state: "signed_in", display_name: "Mario", simulated: true }, {}, "Simulato in questa build"],
    ["signed out of the web account", { state: "signed_out", simulated: false }, { api_base: null }, "Account HARVENTA"],
    ["signed out of the demo account", { state: "signed_out", simulated: true }, {}, "Simulato in questa build"],
    ["expired, with the service", { state: "expired", display_name: "Mario" }, {}, "Account HARVENTA"],
    ["expired, on the embedded catalog", { state: "expired", display_name: "Mario" }, { api_base: null, origin: "embedded" }, "Simulato in questa build"],
  ])("names the account mode when %s", async (_, session, status, line) => {
    const api = withStatus(status);
    api.getSession.mockResolvedValue(session);
    api.getAppInfo.mockResolvedValue({ ...(await api.getAppInfo()), build_channel: "dev" });
    await settingsScreen({ download_dir: "/dati/downloads" }, api);
    expect(facts("Informazioni")).toEqual({
      Versione: "1.0.1",
      Build: "Sviluppo, dati sintetici",
      Identificativo: "com.harventa.desktop",
      Account: line,
      "Cartella dei download": "/dati/downloads",
      "Aggiornamenti del launcher": "Non ancora disponibili in questa versione",
    });
  });
});
