import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { announcement, downloadTask, home, productActions, productCard } from "@harventa/ui/test-fixtures";
import type { Home, Session } from "@harventa/ui";
import { fakeApi, followHash, pending, renderLauncher, type FakeApi } from "../testing";
import { HomeScreen } from "./HomeScreen";

async function homeScreen(record: Partial<Home> = {}, api: FakeApi = fakeApi()) {
  api.getHome.mockResolvedValue(home(record));
  const launcher = renderLauncher(<HomeScreen />, api);
  await act(async () => {});
  return launcher;
}

function withSession(session: Session | null) {
  const api = fakeApi();
  if (session) api.getSession.mockResolvedValue(session);
  else api.getSession.mockReturnValue(pending());
  return api;
}

const sectionTitles = () => [...document.querySelectorAll(".hvt-section__title")].map((heading) => heading.textContent);
const section = (title: string) => [...document.querySelectorAll<HTMLElement>(".hvt-section")].find((node) => node.querySelector(".hvt-section__title")?.textContent === title)!;
const cards = (title: string) => [...section(title).querySelectorAll("article")];

describe("HomeScreen", () => {
  it("shows its placeholder while the record loads, and the error with a retry when it fails", async () => {
    const api = fakeApi();
    api.getHome.mockReturnValue(pending());
    const { unmount } = renderLauncher(<HomeScreen />, api);
    const loading = screen.getByRole("status", { busy: true });
    expect(loading.querySelectorAll(".hvt-skeleton-card")).toHaveLength(3);
    unmount();
    api.getHome.mockResolvedValue(home()).mockRejectedValueOnce({ code: "server_unavailable", retryable: true, issues: [] });
    renderLauncher(<HomeScreen />, api);
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toContain("Il server non risponde. Riprova tra poco.");
    fireEvent.click(screen.getByRole("button", { name: "Riprova" }));
    await act(async () => {});
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.querySelectorAll(".hvt-section")).toHaveLength(5);
  });

  it("shows the sections in order with their empty texts, and no carousel without featured announcements", async () => {
    await homeScreen();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Home");
    expect(document.querySelector(".hvt-hero")).toBeNull();
    expect(sectionTitles()).toEqual(["I tuoi programmi", "Aggiornamenti disponibili", "Novità HARVENTA", "Nuovi plugin", "Annunci"]);
    expect([...document.querySelectorAll(".hvt-section > p.hvt-muted")].map((text) => text.textContent)).toEqual([
      "Tutti i tuoi prodotti sono aggiornati.",
      "Nessuna novità negli ultimi 30 giorni.",
      "Nessun nuovo plugin negli ultimi 30 giorni.",
      "Nessun annuncio al momento.",
    ]);
    expect(within(section("Novità HARVENTA")).getByRole("link", { name: "Vai al catalogo" }).getAttribute("href")).toBe("#/catalog");
  });

  it("shows the carousel, the news with the first card wide, the other cards narrow and the announcements", async () => {
    const three = ["a", "b", "c"].map((id) => productCard({ product_id: id, title: `Prodotto ${id}` }));
    await homeScreen({
      hero: [announcement()],
      news: three,
      updates: three.slice(0, 2),
      announcements: [announcement({ announcement_id: "news-1", title: "Manutenzione" })],
    });
    expect(screen.getByRole("region", { name: "In evidenza" })).toBeTruthy();
    const wide = (articles: Element[]) => articles.map((article) => article.classList.contains("hvt-product-card--wide"));
    expect(wide(cards("Novità HARVENTA"))).toEqual([true, false, false]);
    expect(wide(cards("Aggiornamenti disponibili"))).toEqual([false, false]);
    expect(within(section("Annunci")).getByRole("heading", { level: 3 }).textContent).toBe("Manutenzione");
  });

  it.each<[string, Session | null, string, string | null]>([
    ["signed out", { state: "signed_out", simulated: true }, "Accedi per vedere i prodotti che possiedi.", "Accedi"],
    ["not loaded yet", null, "Accedi per vedere i prodotti che possiedi.", "Accedi"],
    ["expired", { state: "expired", display_name: "Mario" }, "Sessione scaduta: accedi di nuovo per vedere i tuoi prodotti.", "Accedi di nuovo"],
    ["unavailable", { state: "unavailable" }, "I tuoi prodotti compariranno qui quando l'account HARVENTA sarà collegato.", null],
  ])("%s, asks to sign in instead of showing the user's products", async (_, session, title, button) => {
    await homeScreen({ your_products: [productCard()] }, withSession(session));
    const yours = section("I tuoi programmi");
    expect(yours.querySelector(".hvt-empty__title")!.textContent).toBe(title);
    const icon = yours.querySelector(".hvt-empty > svg path")!.getAttribute("d");
    expect(icon).toMatch(session?.state === "expired" ? /^M3 12a9 9/ : /^M8 8a4 4/);
    expect(within(yours).queryByRole("link", { name: "Vai alla libreria" })).toBeNull();
    const action = within(yours).queryByRole("button");
    expect(action?.textContent ?? null).toBe(button);
    if (action) {
      await followHash(() => fireEvent.click(action));
      expect(window.location.hash).toBe("#/account");
    }
  });

  it("signed in, shows the user's products as tiles with the link to the library, or the empty text", async () => {
    const signedIn: Session = { state: "signed_in", display_name: "Mario Rossi", simulated: false };
    const { unmount } = await homeScreen({ your_products: [productCard()] }, withSession(signedIn));
    const yours = () => section("I tuoi programmi");
    expect(within(yours()).getByRole("link", { name: "Vai alla libreria" }).getAttribute("href")).toBe("#/library");
    expect(within(yours()).getByRole("link", { name: /^Faro EQ/ }).getAttribute("href")).toBe("#/product/demo-faro-eq");
    unmount();
    await homeScreen({}, withSession(signedIn));
    expect(yours().querySelector("p.hvt-muted")!.textContent).toBe("Non possiedi ancora prodotti HARVENTA.");
  });

  it("marks a card busy while its action runs and reloads the screen afterwards", async () => {
    const api = fakeApi();
    let answer!: () => void;
    api.startDownload.mockReturnValue(new Promise((resolve) => (answer = () => resolve(downloadTask()))));
    const card = productCard({ actions: productActions({ state: "owned", primary: { action: "install", enabled: true } }) });
    await homeScreen({ updates: [card] }, api);
    fireEvent.click(screen.getByRole("button", { name: "Installa" }));
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Installa" }).disabled).toBe(true);
    answer();
    await act(async () => {});
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Installa" }).disabled).toBe(false);
    expect(api.getHome).toHaveBeenCalledTimes(2);
  });
});
