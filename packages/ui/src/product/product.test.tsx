import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { tintOf } from "../kit/art";
import type { ActionReason, ProductActions } from "../records";
import { paragraph, productActions, productCard, productDetail } from "../testFixtures";
import { renderWithI18n } from "../testUtils";
import { ProductActionsView } from "./ProductActionsView";
import { ProductCardView } from "./ProductCardView";
import { ProductDetailView, type ProductDetailViewProps } from "./ProductDetailView";
import { ProductTiles } from "./ProductTiles";

const buttons = () => screen.queryAllByRole("button").map((button) => button.textContent);
const reason = () => document.querySelector(".hvt-cta__reason")?.textContent ?? null;

function actionsView(actions: Partial<ProductActions>, props: { detailed?: boolean; busy?: boolean } = {}) {
  const onCommand = vi.fn();
  const result = renderWithI18n(
    <ProductActionsView actions={productActions(actions)} title="Faro EQ" onCommand={onCommand} {...props} />,
  );
  return { onCommand, ...result };
}

describe("ProductActionsView", () => {
  it("shows a disabled primary button with its reason below it, also when not detailed", () => {
    actionsView({ primary: { action: "install", enabled: false }, reason: { code: "offline" } });
    const install = screen.getByRole<HTMLButtonElement>("button", { name: "Installa" });
    expect(install.disabled).toBe(true);
    expect(reason()).toBe("Serve una connessione a Internet.");
    expect(screen.getByRole("group", { name: "Azioni per Faro EQ" })).toBeTruthy();
  });

  it("shows a status action as text with its icon, and its reason only when detailed or not enabled", () => {
    const { rerender } = actionsView({ primary: { action: "queued", enabled: true }, reason: { code: "queued" } });
    expect(buttons()).toEqual([]);
    expect(document.querySelector(".hvt-cta__status")!.textContent).toBe("In coda");
    expect(document.querySelector(".hvt-cta__status path")!.getAttribute("d")).toMatch(/^M3 12a9 9/);
    expect(reason()).toBeNull();
    const queued = productActions({ primary: { action: "queued", enabled: true }, reason: { code: "queued" } });
    rerender(<ProductActionsView actions={queued} title="Faro EQ" onCommand={() => {}} detailed />);
    expect(reason()).toBe("In coda per il download.");
  });

  it("adds the secondary actions as ghost buttons only when detailed, and reports each choice", () => {
    const actions: Partial<ProductActions> = { state: "installed", primary: { action: "open", enabled: true }, secondary: ["open", "uninstall"] };
    const { onCommand, rerender } = actionsView(actions, { detailed: true });
    expect(buttons()).toEqual(["Apri", "Apri", "Disinstalla"]);
    fireEvent.click(screen.getByRole("button", { name: "Disinstalla" }));
    fireEvent.click(screen.getAllByRole("button", { name: "Apri" })[0]!);
    expect(onCommand.mock.calls).toEqual([["uninstall"], ["open"]]);
    rerender(<ProductActionsView actions={productActions(actions)} title="Faro EQ" onCommand={onCommand} />);
    expect(buttons()).toEqual(["Apri"]);
  });

  it("while busy disables the primary button with a spinner and leaves the secondary ones enabled", () => {
    actionsView({ primary: { action: "install", enabled: true }, secondary: ["cancel_download"] }, { busy: true, detailed: true });
    const [primary, secondary] = screen.getAllByRole<HTMLButtonElement>("button");
    expect([primary!.disabled, primary!.querySelector(".hvt-spinner") !== null, secondary!.disabled]).toEqual([true, true, false]);
  });

  it.each([
    [{ code: "no_build_for_os", os: "macos" }, "Non esiste una versione per macOS."],
    [{ code: "architecture_not_supported", arch: "arm64" }, "Non esiste una versione per processori arm64."],
    [{ code: "os_too_old", required: "10.0.19045" }, "Richiede la versione 10.0.19045 o successiva del sistema operativo."],
  ] as [ActionReason, string][])("reads the reason %j as «%s»", (code, text) => {
    actionsView({ reason: code }, { detailed: true });
    expect(reason()).toBe(text);
  });
});

describe("ProductCardView and ProductTiles", () => {
  it("names the card's link after the product and shows the tinted monogram without an icon address", () => {
    const card = productCard({ title: "DEMO Reverb Pro", badges: ["new", "free"] });
    renderWithI18n(
      <>
        <ProductCardView card={card} href="#/product/demo-faro-eq" onCommand={() => {}} wide />
        <ProductTiles cards={[card]} productHref={(id) => `#/product/${id}`} />
      </>,
    );
    const article = screen.getByRole("article");
    expect([article.getAttribute("data-state"), article.getAttribute("data-tilt")]).toEqual(["not_owned", ""]);
    expect(within(article).getByRole("link", { name: "Apri la scheda di DEMO Reverb Pro" }).getAttribute("href")).toBe("#/product/demo-faro-eq");
    expect(article.querySelector(".hvt-product-card__meta")!.textContent).toBe("Plugin · Equalizzazione");
    expect(within(article).getByRole("img", { name: "Icona di Faro EQ (immagine segnaposto)" }).textContent).toBe("RP");
    expect(article.querySelector(".hvt-product-card__badges")!.textContent).toBe("Non possedutoNuovoGratuito");
    const tile = screen.getByRole("link", { name: /Non posseduto$/ });
    expect(tile.querySelector(".hvt-tile__thumb")!.textContent).toBe("RP");
  });
});

describe("ProductDetailView", () => {
  function detailView(props: Partial<ProductDetailViewProps> = {}) {
    const onOpenLink = vi.fn();
    const result = renderWithI18n(
      <ProductDetailView detail={productDetail()} onCommand={() => {}} onOpenLink={onOpenLink} productHref={(id) => `#/product/${id}`} {...props} />,
    );
    return { onOpenLink, ...result };
  }
  const tab = (name: string) => fireEvent.click(screen.getByRole("tab", { name }));
  const officialPage = () => screen.queryByRole("button", { name: "Pagina ufficiale" });

  it.each([
    ["without a site address", { site_url: null }, false],
    ["with a site address", {}, true],
    ["bought on the site", { actions: productActions({ primary: { action: "buy_on_site", enabled: true } }) }, false],
    ["viewed on the site", { actions: productActions({ primary: { action: "install", enabled: true }, secondary: ["view_on_site"] }) }, false],
  ] as const)("a product %s offers the official page: %s", (_, card, offered) => {
    const actions = productActions({ primary: { action: "install", enabled: true } });
    const { onOpenLink } = detailView({ detail: productDetail({ card: productCard({ actions, ...card }) }) });
    expect(officialPage() !== null).toBe(offered);
    if (offered) {
      fireEvent.click(officialPage()!);
      expect(onOpenLink).toHaveBeenCalledWith("https://harventa.example/products/faro-eq");
    }
  });

  it("lists the versions it knows and renders the title at the requested level", () => {
    const actions = productActions({ state: "updatable", installed_version: "1.0.0", available_version: "1.2.0" });
    detailView({ detail: productDetail({ card: productCard({ actions }) }), headingLevel: 2 });
    expect(screen.getByRole("heading", { level: 2, name: "Faro EQ" })).toBeTruthy();
    expect(document.querySelector(".hvt-product__versions")!.textContent).toBe("Installata: 1.0.0Disponibile: 1.2.0");
  });

  it("shows requirements, formats, platforms and tags, with a dash for no platforms and no tag row without tags", () => {
    const { rerender } = detailView({
      detail: productDetail({ requirements: ["4 GB di RAM"], tags: ["eq", "mix"], card: productCard({ platforms: [], formats: [] }) }),
    });
    tab("Requisiti");
    const facts = () => [...document.querySelectorAll(".hvt-product__dl dd")].map((value) => value.textContent);
    expect(document.querySelector(".hvt-product__facts li")!.textContent).toBe("4 GB di RAM");
    expect(facts()).toEqual(["", "—", "eq · mix"]);
    rerender(
      <ProductDetailView detail={productDetail()} onCommand={() => {}} onOpenLink={() => {}} productHref={(id) => id} />,
    );
    expect(document.querySelector(".hvt-product__facts .hvt-muted")!.textContent).toBe("Nessun requisito particolare.");
    expect(facts()).toEqual(["VST3 · CLAP", "Windows · macOS"]);
  });

  it("stays on the chosen tab when the record is reloaded", () => {
    const compatibility = [
      { os: "windows", arch: "x64", min_os: null, version: "1.2.0", channel: "beta", this_machine: true },
      { os: "macos", arch: "universal", min_os: "12.0", version: "1.1.0", channel: "stable", this_machine: false },
    ] as const;
    const { rerender } = detailView({ detail: productDetail({ compatibility: [...compatibility] }) });
    tab("Compatibilità");
    rerender(
      <ProductDetailView detail={productDetail({ compatibility: [...compatibility] })} onCommand={() => {}} onOpenLink={() => {}} productHref={(id) => id} />,
    );
    const rows = screen.getAllByRole("row").map((row) => [...row.children].map((cell) => cell.textContent));
    expect(rows).toEqual([
      ["Sistema", "Architettura", "Versione minima", "Versione", "Questo computer"],
      ["Windows", "x64", "Qualsiasi", "1.2.0 (Beta)", ""],
      ["macOS", "Universal", "12.0", "1.1.0 (Stable)", ""],
    ]);
    expect(screen.getByRole("img", { name: "Questo computer" }).closest("tr")!.textContent).toContain("Windows");
  });

  it("shows the changelog with dated headings and notes, and the empty texts of the other tabs", () => {
    const changelog = [{ version: "1.2.0", channel: "beta", published_at: "2026-10-20T09:00:00Z", notes: paragraph("Più bande.") }] as const;
    const { rerender } = detailView({ detail: productDetail({ changelog: [...changelog] }) });
    tab("Novità");
    expect(screen.getByRole("heading", { level: 3 }).textContent).toBe("Versione 1.2.0 · Beta · Pubblicata il 20 ott 2026");
    expect(document.querySelector(".hvt-product__changelog .hvt-rich-text")!.textContent).toBe("Più bande.");
    rerender(<ProductDetailView detail={productDetail()} onCommand={() => {}} onOpenLink={() => {}} productHref={(id) => id} />);
    expect(screen.getByRole("tabpanel").textContent).toBe("Nessuna versione pubblicata.");
    tab("Compatibilità");
    expect(screen.getByRole("tabpanel").textContent).toBe("Nessuna build per il canale selezionato.");
  });

  it("links the bundle's items and the bundles that include the product", () => {
    detailView({
      detail: productDetail({ bundle_items: [{ product_id: "demo-eco", title: "Eco" }], included_in: [{ product_id: "demo-suite", title: "Suite" }] }),
    });
    const related = document.querySelector(".hvt-product__related")!;
    expect([...related.querySelectorAll("h2")].map((heading) => heading.textContent)).toEqual(["Prodotti inclusi nel bundle", "Incluso nei bundle"]);
    expect(within(related as HTMLElement).getByRole("link", { name: "Suite" }).getAttribute("href")).toBe("#/product/demo-suite");
  });
});

describe("Gallery", () => {
  const images = ["a", "b", "c"].map((id) => ({ reference: `shots/${id}.png`, alt: `Schermata ${id}`, url: null }));
  const gallery = (count: number) =>
    renderWithI18n(
      <ProductDetailView detail={productDetail({ gallery: images.slice(0, count) })} onCommand={() => {}} onOpenLink={() => {}} productHref={(id) => id} />,
    );
  const shown = () => document.querySelector(".hvt-gallery__frame [role=img]")!;

  it("with one image shows no thumbnails, position or arrows, and ignores the arrow keys", () => {
    gallery(1);
    const region = screen.getByRole("region", { name: "Galleria" });
    expect(region.querySelector(".hvt-gallery__bar")).toBeNull();
    expect(fireEvent.keyDown(region, { key: "ArrowRight" })).toBe(true);
    expect(shown().getAttribute("aria-label")).toBe("Schermata a (immagine segnaposto)");
  });

  it("wraps from the first image to the third, each placeholder keeping the tint of its position", () => {
    gallery(3);
    const tints = [...document.querySelectorAll(".hvt-gallery__tint")].map((tint) => tint.className);
    fireEvent.click(screen.getByRole("button", { name: "Immagine precedente" }));
    expect(shown().getAttribute("aria-label")).toBe("Schermata c (immagine segnaposto)");
    expect(document.querySelector(".hvt-gallery__position")!.textContent).toBe("Immagine 3 di 3");
    expect(screen.getByRole("button", { name: "Mostra l'immagine 3 di 3" }).getAttribute("aria-current")).toBe("true");
    expect(shown().classList.contains(tints[2]!.split(" ")[1]!)).toBe(true);
    fireEvent.keyDown(screen.getByRole("region", { name: "Galleria" }), { key: "ArrowRight" });
    expect(shown().getAttribute("aria-label")).toBe("Schermata a (immagine segnaposto)");
    expect(tints).toEqual(["demo-faro-eq-0", "demo-faro-eq-1", "demo-faro-eq-2"].map(tintClass));
  });
});

const tintClass = (seed: string) => `hvt-gallery__tint hvt-art--tint-${tintOf(seed)}`;
