import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { libraryItem, libraryPage, productActions } from "@harventa/ui/test-fixtures";
import type { LibraryItem, Session } from "@harventa/ui";
import { fakeApi, followHash, pending, renderLauncher, type FakeApi } from "../testing";
import { LibraryScreen } from "./LibraryScreen";

const signedIn: Session = { state: "signed_in", display_name: "Mario Rossi", simulated: false };

async function library(items: LibraryItem[], session: Session | null = signedIn, api: FakeApi = fakeApi()) {
  api.getLibrary.mockResolvedValue(libraryPage(items, session ?? signedIn));
  if (session) api.getSession.mockResolvedValue(session);
  else api.getSession.mockReturnValue(pending());
  const launcher = renderLauncher(<LibraryScreen />, api);
  await act(async () => {});
  return launcher;
}

const sections = () => [...document.querySelectorAll(".hvt-section__title")].map((title) => title.textContent);
const chips = () => [...document.querySelectorAll(".hvt-chip")].map((chip) => chip.textContent);
const status = () => document.querySelector("p[role=status]")!.textContent;
const search = () => screen.getByRole("searchbox", { name: "Cerca nella libreria" });
const extra = (id: string) =>
  screen.getByRole("link", { name: new RegExp(`^Apri.*${id}`) }).closest("article")!.querySelector(".hvt-product-card__extra")?.textContent ?? null;

const ALL_STATES: LibraryItem[] = [
  libraryItem("a-unknown", "ownership_unknown", null),
  libraryItem("b-installed", "installed"),
  libraryItem("c-revoked", "revoked"),
  libraryItem("d-updatable", "updatable"),
  libraryItem("e-not-owned", "not_owned", null),
  libraryItem("f-owned", "owned", "free_claim"),
  libraryItem("g-incompatible", "not_compatible"),
  libraryItem("h-pending", "pending_verification"),
  libraryItem("i-unavailable", "unavailable"),
];

describe("LibraryScreen", () => {
  it("sorts the products into six groups in their fixed order, keeping the list's order inside each", async () => {
    await library(ALL_STATES);
    expect(sections()).toEqual([
      "Da aggiornare (1)",
      "Licenze da verificare (2)",
      "Installati (1)",
      "Pronti da installare (1)",
      "Non compatibili con questo computer (1)",
      "Altri prodotti (3)",
    ]);
    const other = document.querySelectorAll(".hvt-section")[5]!;
    expect([...other.querySelectorAll(".hvt-product-card__title")].map((title) => title.textContent)).toEqual([
      "a-unknown",
      "e-not-owned",
      "i-unavailable",
    ]);
    expect(chips()).toEqual([
      "Da aggiornare · 1",
      "Licenze da verificare · 2",
      "Installati · 1",
      "Pronti da installare · 1",
      "Non compatibili con questo computer · 1",
      "Altri prodotti · 3",
    ]);
    expect(status()).toBe("9 prodotti");
    const card = document.querySelector("article")!;
    expect(["hvt-product-card--wide", "hvt-product-card--detailed"].map((form) => card.classList.contains(form))).toEqual([true, true]);
  });

  it("drops groups without products from the sections and the chips", async () => {
    await library([libraryItem("x", "installed"), libraryItem("y", "installed")]);
    expect(sections()).toEqual(["Installati (2)"]);
    expect(chips()).toEqual(["Installati · 2"]);
  });

  it("searches titles and summaries at once, in any case and without surrounding blanks, inside the chosen groups", async () => {
    const items = [
      libraryItem("a", "installed", "purchase", { title: "Faro EQ" }),
      libraryItem("b", "installed", "purchase", { title: "Nebbia", summary: "Riverbero a piastra." }),
      libraryItem("c", "installed", "purchase", { title: "Onda" }),
      libraryItem("d", "owned", "purchase", { title: "Faro Comp" }),
    ];
    await library(items);
    expect(screen.queryByRole("button", { name: "Azzera i filtri" })).toBeNull();
    fireEvent.change(search(), { target: { value: "  RIVERBERO " } });
    expect(sections()).toEqual(["Installati (1)"]);
    expect(status()).toBe("1 prodotto");
    fireEvent.change(search(), { target: { value: "faro" } });
    expect(sections()).toEqual(["Installati (1)", "Pronti da installare (1)"]);
    fireEvent.click(screen.getByRole("checkbox", { name: "Installati · 3" }));
    expect(sections()).toEqual(["Installati (1)"]);
    expect(chips()).toEqual(["Installati · 3", "Pronti da installare · 1"]);
    fireEvent.change(search(), { target: { value: "nulla" } });
    expect(document.querySelector(".hvt-empty__title")!.textContent).toBe("Nessun prodotto corrisponde");
    expect(status()).toBe("Nessun prodotto");
    fireEvent.click(screen.getByRole("button", { name: "Azzera i filtri" }));
    expect((search() as HTMLInputElement).value).toBe("");
    expect(screen.getByRole<HTMLInputElement>("checkbox", { name: "Installati · 3" }).checked).toBe(false);
    expect(sections()).toEqual(["Installati (3)", "Pronti da installare (1)"]);
  });

  it("keeps the search and the chosen groups when the data reloads", async () => {
    const { store } = await library([libraryItem("faro", "installed"), libraryItem("onda", "owned")]);
    fireEvent.click(screen.getByRole("checkbox", { name: "Pronti da installare · 1" }));
    fireEvent.change(search(), { target: { value: "onda" } });
    await act(async () => store.current.invalidate());
    expect(sections()).toEqual(["Pronti da installare (1)"]);
  });

  it("adds the versions and the licence to each card, leaving out what is absent or repeated", async () => {
    const versions = (installed: string | null, available: string | null) => ({
      actions: productActions({ state: "installed", installed_version: installed, available_version: available }),
    });
    await library([
      libraryItem("same", "installed", "purchase", versions("1.2.0", "1.2.0")),
      libraryItem("newer", "installed", "bundle", versions("1.2.0", "1.3.0")),
      libraryItem("local", "installed", null, versions("1.0.0", null)),
      libraryItem("bare", "installed", null, versions(null, null)),
      libraryItem("staging", "installed", "test_device", versions(null, "2.0.0")),
    ]);
    expect(["same", "newer", "local", "bare", "staging"].map(extra)).toEqual([
      "Installata: 1.2.0 · Acquistato",
      "Installata: 1.2.0 · Disponibile: 1.3.0 · Incluso in un bundle",
      "Installata: 1.0.0",
      null,
      "Disponibile: 2.0.0 · Dispositivo di test (staging)",
    ]);
  });

  it.each<[string, Session | null, string | null, string | null]>([
    ["signed in", signedIn, null, null],
    ["not loaded yet", null, null, null],
    ["unavailable", { state: "unavailable" }, "Account HARVENTA non ancora collegato", null],
    ["signed out", { state: "signed_out", simulated: false }, "Non hai effettuato l'accesso", "Accedi"],
    ["expired", { state: "expired", display_name: "Mario" }, "Sessione scaduta", "Accedi di nuovo"],
  ])("%s: the account notice above the list", async (_, session, title, button) => {
    await library([libraryItem("faro", "installed", null)], session);
    const notice = document.querySelector(".hvt-notice");
    expect(notice?.querySelector(".hvt-notice__title")!.textContent ?? null).toBe(title);
    if (session?.state === "expired") expect(notice!.classList.contains("hvt-notice--warning")).toBe(true);
    expect(sections()).toEqual(["Installati (1)"]);
    const action = notice && within(notice as HTMLElement).queryByRole("button");
    expect(action?.textContent ?? null).toBe(button);
    if (action) {
      await followHash(() => fireEvent.click(action));
      expect(window.location.hash).toBe("#/account");
    }
  });

  it("offers the catalog when the library is empty, and the error with a retry when it fails", async () => {
    const api = fakeApi();
    api.getLibrary.mockRejectedValueOnce({ code: "not_signed_in", retryable: false, issues: [] });
    await library([], signedIn, api);
    expect(screen.getByRole("alert").textContent).toContain("Per continuare devi accedere.");
    fireEvent.click(screen.getByRole("button", { name: "Riprova" }));
    await act(async () => {});
    expect(document.querySelector(".hvt-empty__title")!.textContent).toBe("La tua libreria è vuota");
    await followHash(() => fireEvent.click(screen.getByRole("button", { name: "Sfoglia il catalogo" })));
    expect(window.location.hash).toBe("#/catalog");
  });

  it("sends a card's action to the store and reloads the library after it", async () => {
    const { api } = await library([
      libraryItem("faro", "owned", "purchase", { actions: productActions({ state: "owned", primary: { action: "install", enabled: true } }) }),
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Installa" }));
    await act(async () => {});
    expect(api.startDownload).toHaveBeenCalledWith("faro");
    expect(api.getLibrary).toHaveBeenCalledTimes(2);
  });
});
