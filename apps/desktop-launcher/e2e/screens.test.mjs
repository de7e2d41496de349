// The first screens in the real web view, against the launcher of a loopback
// build talking to harventa-dev-service: Home, quick search, the catalog with
// its filters and the large catalog, and a product page.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { commandRecord, launch, startDevService, startDriver } from "./harness.mjs";
import { actUntilShown, pageOf, press } from "./page.mjs";

const DEFAULT_QUERY = { text: "", kinds: [], os: [], formats: [], categories: [], license: [], sort: "newest" };

/** Waits until `probe`, run in the page, gives something other than null or undefined; returns it. */
async function inPage(browser, what, probe, ...args) {
  let found;
  await browser.waitUntil(
    async () => {
      found = await browser.execute(probe, ...args);
      return found !== null && found !== undefined;
    },
    { timeout: 20_000, timeoutMsg: `timed out waiting for ${what}` },
  );
  return found;
}

/** Follows a route as a click on a link would, and waits for its screen's heading. */
async function go(browser, hash, heading) {
  await browser.execute((target) => {
    window.location.hash = target;
  }, hash);
  await inPage(browser, `the heading "${heading}"`, (text) => (document.querySelector("h1")?.textContent === text ? true : null), heading);
}

const chipPath = (label) => `//label[contains(@class,'hvt-chip')][.//span[text()='${label}']]`;

/** Chooses the option of that value in the select after `label`, and waits until the select shows it. */
async function chooseSelect(browser, label, value) {
  const select = await browser.$(`//label[.='${label}']/following-sibling::div/select`);
  await actUntilShown(`"${value}" in the select "${label}"`, {
    act: () => select.selectByAttribute("value", value),
    shown: () => select.getValue(),
    wanted: value,
  });
}

/** Presses the filter chip of that label, and waits until it shows `checked`. */
async function setChip(browser, label, checked) {
  const chip = await browser.$(chipPath(label));
  await actUntilShown(`the chip "${label}" ${checked ? "on" : "off"}`, {
    act: () => press(chip),
    shown: () => browser.execute((node) => node.querySelector("input").checked, chip),
    wanted: checked,
  });
}

/**
 * Shows the catalog unfiltered in the `sort` order, whatever an earlier case left in its
 * memory: once its results are shown (the reset comes with them), presses its reset when
 * offered and waits until it is gone, then chooses the order.
 */
async function openCatalog(browser, sort) {
  await go(browser, "#/catalog", "Catalogo");
  const resetShown = () =>
    browser.execute(() => {
      if (!document.querySelector(".hvt-page p[role=status]")) return null;
      return [...document.querySelectorAll(".hvt-page button")].some((button) => button.textContent === "Azzera i filtri");
    });
  let offered;
  await browser.waitUntil(async () => (offered = await resetShown()) !== null, { timeout: 20_000, timeoutMsg: "timed out waiting for the catalog's results" });
  if (offered) {
    await actUntilShown("the filters to clear", { act: () => pageOf(browser).click("Azzera i filtri"), shown: resetShown, wanted: false });
  }
  await chooseSelect(browser, "Ordina per", sort);
}

/** The titles of a catalog page in the order the screen shows them: unfiltered, its first new product comes first, above the grid. */
function titlesShown(page, { filtered }) {
  const featured = filtered ? undefined : page.items.find((card) => card.badges.includes("new"));
  return [featured, ...page.items.filter((card) => card !== featured)].filter(Boolean).map((card) => card.title);
}

/**
 * Waits until the catalog's status line reads `status` and its cards begin with the titles of
 * `page`, in their order (its filters and sort have taken); gives the titles shown.
 */
async function catalogShown(browser, status, page, { filtered = true } = {}) {
  const expected = titlesShown(page, { filtered });
  let shown;
  try {
    await browser.waitUntil(
      async () => {
        shown = await browser.execute(() => ({
          status: document.querySelector(".hvt-page p[role=status]")?.textContent,
          titles: [...document.querySelectorAll(".hvt-product-card__title")].map((title) => title.textContent),
        }));
        return shown.status === status && shown.titles.length > 0 && shown.titles.every((title, i) => title === expected[i]);
      },
      { timeout: 20_000 },
    );
  } catch {
    throw new Error(`timed out waiting for the catalog's "${status}" with ${expected.slice(0, 3).join(", ")}… first (shown: ${JSON.stringify(shown)})`);
  }
  return shown.titles;
}

describe("the first screens against the dev service", () => {
  let service;
  let driver;
  let app;
  let browser;

  before(async () => {
    service = await startDevService();
    driver = await startDriver();
    app = await launch(driver, { args: ["--service-port", String(service.port)] });
    browser = app.browser;
    await inPage(browser, "the catalog of the service", () => document.querySelector('[data-catalog-origin="live"]'));
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
    await service?.stop();
  });

  it("starts on Home with the featured announcements in the carousel and the sections of the home record", async () => {
    const home = await commandRecord(browser, "get_home");
    assert.ok(home.hero.length > 0, "the demo data set features announcements");
    const page = await inPage(browser, "the home screen", () => {
      if (!document.querySelector(".hvt-hero")) return null;
      const section = (title) =>
        [...document.querySelectorAll(".hvt-section")].find((node) => node.querySelector(".hvt-section__title")?.textContent === title);
      const titles = (node) => [...(node?.querySelectorAll(".hvt-product-card__title") ?? [])].map((title) => title.textContent);
      return {
        heading: document.querySelector("h1").textContent,
        slides: [...document.querySelectorAll(".hvt-hero__slide .hvt-hero__title")].map((title) => title.textContent),
        shown: document.querySelectorAll(".hvt-hero__slide:not([hidden])").length,
        news: titles(section("Novità HARVENTA")),
        newsEmpty: section("Novità HARVENTA")?.querySelector("p.hvt-muted")?.textContent ?? null,
        announcements: [...document.querySelectorAll(".hvt-announcement__title")].map((title) => title.textContent),
      };
    });
    assert.equal(page.heading, "Home");
    assert.equal(await browser.execute(() => window.location.hash), "");
    assert.deepEqual(page.slides, home.hero.map((slide) => slide.title));
    assert.equal(page.shown, 1);
    assert.deepEqual(page.news, home.news.map((card) => card.title));
    assert.equal(page.newsEmpty, home.news.length === 0 ? "Nessuna novità negli ultimi 30 giorni." : null);
    assert.deepEqual(page.announcements, home.announcements.map((item) => item.title));
  });

  it("finds a product through the quick search from Ctrl+K", async () => {
    await openCatalog(browser, "newest");
    await go(browser, "#/", "Home");
    await browser.keys(["Control", "k"]);
    assert.equal(await browser.execute(() => document.activeElement.getAttribute("aria-label")), "Ricerca rapida nel catalogo");
    await browser.keys([..." aurora ", "Enter"]);
    const found = await commandRecord(browser, "get_catalog", { ...DEFAULT_QUERY, text: "aurora" });
    assert.deepEqual(await catalogShown(browser, "1 prodotto", found), ["DEMO Aurora Gate"]);
    assert.equal(await browser.execute(() => window.location.hash), "#/catalog");
    assert.equal(await browser.execute(() => document.querySelector(".hvt-filter-bar input[type=search]").value), "aurora");
  });

  it("narrows the catalog with chips, the category and the sort as the native side answers them", async () => {
    await openCatalog(browser, "newest");
    const all = await commandRecord(browser, "get_catalog", DEFAULT_QUERY);
    await catalogShown(browser, `${all.total} prodotti`, all, { filtered: false });

    await setChip(browser, "Bundle", true);
    const bundles = await commandRecord(browser, "get_catalog", { ...DEFAULT_QUERY, kinds: ["bundle"] });
    assert.ok(bundles.total > 0 && bundles.total < all.total);
    await catalogShown(browser, bundles.total === 1 ? "1 prodotto" : `${bundles.total} prodotti`, bundles);
    assert.ok(bundles.items.every((card) => card.kind === "bundle"));

    await setChip(browser, "Bundle", false);
    await chooseSelect(browser, "Ordina per", "title");
    await chooseSelect(browser, "Categoria", "reverb");
    const reverbs = await commandRecord(browser, "get_catalog", { ...DEFAULT_QUERY, categories: ["reverb"], sort: "title" });
    const reverbTitles = await catalogShown(browser, reverbs.total === 1 ? "1 prodotto" : `${reverbs.total} prodotti`, reverbs);
    assert.ok(reverbs.items.every((card) => card.category === "reverb"));
    assert.deepEqual([...reverbTitles].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b))), reverbTitles);
  });

  it("shows the 1,016 products of the large catalog and scrolls to the last one", async () => {
    await commandRecord(browser, "update_dev_state", { large_catalog: true });
    try {
      // From another screen: the catalog screen reads the large catalog afresh.
      await go(browser, "#/", "Home");
      await openCatalog(browser, "newest");
      const large = await commandRecord(browser, "get_catalog", DEFAULT_QUERY);
      assert.equal(large.total, 1016);
      const first = await catalogShown(browser, "1.016 prodotti", large, { filtered: false });
      assert.ok(first.length < 60, `only the rows in view are rendered (${first.length} cards)`);
      // An unfiltered catalog features its first new product above the grid, which holds the others.
      const featured = large.items.find((card) => card.badges.includes("new"));
      const gridded = large.items.filter((card) => card !== featured);
      const last = gridded.at(-1).title;
      // Scrolled to the end again at each look, should the grid still be growing.
      const cell = await inPage(
        browser,
        "the last card",
        (title) => {
          const main = document.getElementById("hvt-main");
          main.scrollTop = main.scrollHeight;
          const cells = [...document.querySelectorAll(".hvt-vgrid__cell")];
          const found = cells.find((node) => node.querySelector(".hvt-product-card__title")?.textContent === title);
          return found ? [found.getAttribute("aria-posinset"), found.getAttribute("aria-setsize")] : null;
        },
        last,
      );
      assert.deepEqual(cell, [String(gridded.length), String(gridded.length)]);
    } finally {
      await commandRecord(browser, "update_dev_state", { large_catalog: false });
    }
  });

  it("shows a product page with its gallery through the media scheme, its badges and the signed-out action", async () => {
    const session = await commandRecord(browser, "get_session");
    assert.equal(session.state, "signed_out");
    const detail = await commandRecord(browser, "get_product", { product_id: "demo-aurora-gate" });
    await go(browser, "#/product/demo-aurora-gate", "DEMO Aurora Gate");
    const gallery = await inPage(browser, "the gallery's first image", () => {
      const image = document.querySelector(".hvt-gallery__frame img");
      return image?.complete && image.naturalWidth > 0 ? { src: image.getAttribute("src"), width: image.naturalWidth } : null;
    });
    assert.equal(gallery.src, detail.gallery[0].url);
    assert.match(gallery.src, /^hvtmedia:\/\/localhost\/media\/[0-9a-f]{64}\.png$/);
    assert.equal(gallery.width, 640);
    const page = await browser.execute(() => ({
      title: document.querySelector("h1").textContent,
      thumbnails: document.querySelectorAll(".hvt-gallery__thumb").length,
      badges: [...document.querySelectorAll(".hvt-product__badges > *")].map((badge) => badge.textContent),
      actions: [...document.querySelectorAll(".hvt-product__actions .hvt-cta__row button")].map((button) => button.textContent),
      reason: document.querySelector(".hvt-product__actions .hvt-cta__reason").textContent,
      active: document.querySelector(".hvt-nav__item[aria-current=page]").textContent,
    }));
    assert.deepEqual(page, {
      title: "DEMO Aurora Gate",
      thumbnails: detail.gallery.length,
      badges: ["Licenza da verificare", ...detail.card.badges.map((badge) => ({ new: "Nuovo", beta: "Beta", free: "Gratuito", archived: "Archiviato" })[badge])],
      actions: ["Acquista sul sito", "Hai già acquistato? Accedi"],
      reason: "Accedi con il tuo account HARVENTA per vedere se lo possiedi.",
      active: "Catalogo",
    });
  });
});
