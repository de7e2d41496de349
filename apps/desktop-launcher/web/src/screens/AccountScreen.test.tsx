import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { libraryItem, libraryPage } from "@harventa/ui/test-fixtures";
import type { LibraryItem, Session } from "@harventa/ui";
import { fakeApi, pending, renderLauncher, toasts, type FakeApi } from "../testing";
import { AccountScreen } from "./AccountScreen";

const webSignedOut: Session = { state: "signed_out", simulated: false };
const webSignedIn: Session = { state: "signed_in", display_name: "Mario Rossi", simulated: false };

async function account(session: Session, api: FakeApi = fakeApi(), items: LibraryItem[] = []) {
  api.getSession.mockResolvedValue(session);
  api.getLibrary.mockResolvedValue(libraryPage(items, session));
  const launcher = renderLauncher(<AccountScreen />, api);
  await act(async () => {});
  return launcher;
}

const buttons = () => [...document.querySelectorAll(".hvt-profile__actions button")].map((button) => button.textContent);
const profileTitle = () => document.querySelector(".hvt-profile__title")!.textContent;
const waitingNote = () => screen.queryByText(/Completa l'accesso nella finestra del browser/);
const avatar = () => document.querySelector(".hvt-profile__avatar")!;

describe("AccountScreen", () => {
  it("shows its placeholder while the session loads", async () => {
    const api = fakeApi();
    api.getSession.mockReturnValue(pending());
    renderLauncher(<AccountScreen />, api);
    await act(async () => {});
    const loading = screen.getByRole("status", { busy: true });
    expect([...loading.querySelectorAll(".hvt-skeleton--title, .hvt-skeleton--text")]).toHaveLength(4);
  });

  it("without an account explains what to expect and offers no sign-in", async () => {
    await account({ state: "unavailable" });
    expect(profileTitle()).toBe("Account HARVENTA non ancora disponibile");
    expect(document.querySelector(".hvt-profile__status")!.textContent).toBe("Non collegato");
    expect(screen.queryAllByRole("button")).toEqual([]);
    const licences = screen.getByRole("region", { name: "Licenze" });
    expect(licences.querySelector(".hvt-kv")!.textContent).toBe(
      "AccessoNel browser del sistema, sul sito HARVENTAPasswordIl launcher non la chiede e non la conserva mai",
    );
  });

  it("signed out of the web account: waits for the browser, then opens the library", async () => {
    const api = fakeApi();
    let answer!: (session: Session) => void;
    api.signIn.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    await account(webSignedOut, api);
    expect(profileTitle()).toBe("Accedi al tuo account HARVENTA");
    expect(document.querySelector(".hvt-profile__status")).toBeNull();
    expect(avatar().textContent).toBe("");
    expect(waitingNote()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Accedi con il browser" }));
    expect(waitingNote()!.getAttribute("role")).toBe("status");
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Accedi con il browser" }).disabled).toBe(true);
    await act(async () => answer(webSignedIn));
    expect(window.location.hash).toBe("#/library");
    expect(toasts()).toEqual(["Accesso completato."]);
  });

  it("stays after a failed sign-in, the button no longer busy", async () => {
    const api = fakeApi();
    api.signIn.mockRejectedValue({ code: "offline", retryable: true, issues: [] });
    await account(webSignedOut, api);
    fireEvent.click(screen.getByRole("button", { name: "Accedi con il browser" }));
    await act(async () => {});
    expect(window.location.hash).toBe("");
    expect(waitingNote()).toBeNull();
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Accedi con il browser" }).disabled).toBe(false);
    expect(toasts()).toEqual(["Sei offline. Riprova quando torna la connessione."]);
  });

  it("signed out of the demo account: the simulated badge and text, never the waiting note", async () => {
    const api = fakeApi();
    api.signIn.mockReturnValue(pending());
    await account({ state: "signed_out", simulated: true }, api);
    expect(document.querySelector(".hvt-profile__status")!.textContent).toBe("Simulato");
    fireEvent.click(screen.getByRole("button", { name: "Accedi con il browser" }));
    expect(screen.getByText(/In questa build l'accesso è simulato/)).toBeTruthy();
    expect(waitingNote()).toBeNull();
  });

  it("expired: offers signing in again and signing out, under the account's name", async () => {
    const { api } = await account({ state: "expired", display_name: "Mario Rossi" });
    expect([profileTitle(), avatar().textContent]).toEqual(["Mario Rossi", "MR"]);
    expect(document.querySelector(".hvt-profile__status")!.textContent).toBe("Sessione scaduta");
    expect(buttons()).toEqual(["Accedi di nuovo", "Esci"]);
    fireEvent.click(screen.getByRole("button", { name: "Esci" }));
    await act(async () => {});
    expect(api.signOut).toHaveBeenCalledOnce();
    expect(toasts()).toEqual(["Sei uscito dall'account."]);
  });

  it("signed in: only signing out, and the licences without the products that are only installed", async () => {
    await account(webSignedIn, fakeApi(), [
      libraryItem("faro", "installed", "purchase", { title: "Faro EQ" }),
      libraryItem("onda", "installed", null, { title: "Onda" }),
      libraryItem("nebbia", "owned", "free_claim", { title: "Nebbia" }),
    ]);
    expect(buttons()).toEqual(["Esci"]);
    expect(document.querySelector(".hvt-profile__status")!.textContent).toBe("Accesso effettuato");
    const licences = screen.getByRole("region", { name: "Licenze" });
    expect(licences.querySelector(".hvt-panel__description")!.textContent).toBe("I prodotti che il tuo account possiede e come li hai ottenuti.");
    const entries = [...licences.querySelectorAll(".hvt-kv__item")];
    expect(entries.map((entry) => entry.textContent)).toEqual(["Faro EQInstallatoAcquistato", "NebbiaPossedutoOttenuto gratis"]);
    expect(within(licences).getByRole("link", { name: "Nebbia" }).getAttribute("href")).toBe("#/product/nebbia");
  });

  it("signed in to the demo account: the simulated badge and licences, or none", async () => {
    await account({ ...webSignedIn, simulated: true }, fakeApi(), [libraryItem("onda", "installed", null)]);
    expect(document.querySelector(".hvt-profile__status")!.textContent).toBe("Accesso effettuatoSimulato");
    const licences = screen.getByRole("region", { name: "Licenze" });
    expect(licences.querySelector(".hvt-panel__description")!.textContent).toBe("Le licenze dell'account di prova, con dati sintetici.");
    expect(licences.querySelector("p.hvt-muted")!.textContent).toBe("Questo account non ha ancora licenze.");
  });
});
