import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { catalogStatus, devState } from "@harventa/ui/test-fixtures";
import type { DevState, Session } from "@harventa/ui";
import { launcherTranslator } from "../bootstrap";
import { fakeApi, pending, renderLauncher, type FakeApi } from "../testing";
import { DemoScreen } from "./DemoScreen";

async function demo(dev: Partial<DevState> = {}, api: FakeApi = fakeApi()) {
  api.getDevState.mockResolvedValue(devState(dev));
  const launcher = renderLauncher(<DemoScreen />, api);
  await act(async () => {});
  return launcher;
}

function withSession(session: Session) {
  const api = fakeApi();
  api.getSession.mockResolvedValue(session);
  return api;
}

const toggle = (name: string) => screen.getByRole<HTMLButtonElement>("switch", { name });
const select = (name: string) => screen.getByRole<HTMLSelectElement>("combobox", { name });
const options = (name: string) => [...select(name).options].map((option) => option.textContent);

describe("DemoScreen", () => {
  it("shows its placeholder until the developer state arrives", async () => {
    const api = fakeApi();
    api.getDevState.mockReturnValue(pending());
    renderLauncher(<DemoScreen />, api);
    await act(async () => {});
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Strumenti demo");
    expect(screen.getByRole("status", { busy: true }).querySelectorAll(".hvt-skeleton--text")).toHaveLength(6);
  });

  it("shows the demo clock, the catalog's source and the panels in order", async () => {
    const api = fakeApi();
    api.getCatalogStatus.mockResolvedValue(catalogStatus({ api_base: null, environment: null, revision: null, dropped_items: 2 }));
    await demo({ demo_clock: "2026-10-23T12:00:00Z" }, api);
    expect(document.querySelector(".hvt-notice--info")!.textContent).toBe(
      `Orologio dei dati demo: ${launcherTranslator.dateTime("2026-10-23T12:00:00Z")}`,
    );
    expect([...document.querySelectorAll(".hvt-panel__title")].map((title) => title.textContent)).toEqual([
      "Origine del catalogo",
      "Rete e server",
      "Account",
      "Computer",
      "Catalogo e download",
    ]);
    expect(document.querySelector(".hvt-panel__icon")).toBeNull();
    const source = screen.getByRole("region", { name: "Origine del catalogo" });
    expect(source.querySelector(".hvt-kv")!.textContent).toBe(
      "Indirizzo dell'APICatalogo integrato, senza APIAmbiente—Revisione—Elementi scartati2",
    );
    fireEvent.click(within(source).getByRole("button", { name: "Aggiorna il catalogo" }));
    await act(async () => {});
    expect(api.refreshCatalog).toHaveBeenCalledOnce();
  });

  it.each<[string, string, Partial<DevState>]>([
    ["Simula l'assenza di rete", "offline", {}],
    ["Simula un errore del server", "server_error", {}],
    ["Account senza prodotti", "empty_account", {}],
    ["Catalogo grande", "large_catalog", {}],
    ["Fai fallire il prossimo download", "fail_next_download", {}],
    ["Fai fallire la prossima verifica", "fail_next_verification", { large_catalog: true }],
  ])("the switch «%s» sends only %s, then re-reads the state and reloads the screens", async (name, key, dev) => {
    const { api, store } = await demo(dev);
    const version = store.current.version;
    api.getSession.mockClear();
    api.updateDevState.mockResolvedValue(devState({ ...dev, [key]: true }));
    fireEvent.click(toggle(name));
    await act(async () => {});
    expect(api.updateDevState).toHaveBeenCalledExactlyOnceWith({ [key]: true });
    expect(api.getSession).toHaveBeenCalledOnce();
    expect(toggle(name).getAttribute("aria-checked")).toBe("true");
    expect(store.current.version).toBe(version + 1);
  });

  it("shows a latency that is no option as none, and sends a chosen one as a number", async () => {
    const { api } = await demo({ latency_ms: 700 });
    expect(options("Ritardo delle risposte")).toEqual(["Nessuno", "Breve (0,3 secondi)", "Lungo (1,5 secondi)"]);
    expect(select("Ritardo delle risposte").value).toBe("0");
    fireEvent.change(select("Ritardo delle risposte"), { target: { value: "1500" } });
    await act(async () => {});
    expect(api.updateDevState).toHaveBeenCalledWith({ latency_ms: 1500 });
  });

  it("names this computer's values while detected, and the simulated host otherwise", async () => {
    const { api, unmount } = await demo();
    expect(options("Computer simulato")).toEqual([
      "Questo computer (Windows x64 10.0.26100)",
      "Windows x64",
      "Windows arm64",
      "macOS arm64 (Apple Silicon)",
      "macOS x64 (Intel)",
    ]);
    fireEvent.change(select("Computer simulato"), { target: { value: "macos_arm64" } });
    await act(async () => {});
    expect(api.updateDevState).toHaveBeenCalledWith({ host: "macos_arm64" });
    unmount();
    await demo({ host: { preset: "macos_arm64", os: "macos", arch: "arm64", os_version: "15.1" } });
    expect(options("Computer simulato")[0]).toBe("Questo computer (rilevato)");
    expect(select("Computer simulato").value).toBe("macos_arm64");
    expect(screen.getByText(/^Il launcher ora si comporta come macOS arm64, versione 15\.1/)).toBeTruthy();
  });

  it("signs in and out through the store with the signed-in switch", async () => {
    const api = withSession({ state: "signed_out", simulated: true });
    await demo({}, api);
    expect(toggle("Utente connesso").getAttribute("aria-checked")).toBe("false");
    fireEvent.click(toggle("Utente connesso"));
    await act(async () => {});
    expect(api.signIn).toHaveBeenCalledOnce();
    expect(toggle("Utente connesso").getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle("Utente connesso"));
    await act(async () => {});
    expect(api.signOut).toHaveBeenCalledOnce();
    expect(api.updateDevState).not.toHaveBeenCalled();
  });

  it.each<[string, Session, boolean, boolean]>([
    ["signed out and off", { state: "signed_out", simulated: true }, false, true],
    ["signed in and off", { state: "signed_in", display_name: "Mario", simulated: true }, false, false],
    ["expired and on", { state: "expired", display_name: "Mario" }, true, false],
  ])("the expired-session switch, %s, is disabled: %s", async (_, session, expired, disabled) => {
    await demo({ session_expired: expired }, withSession(session));
    expect(toggle("Sessione scaduta").disabled).toBe(disabled);
  });
});
