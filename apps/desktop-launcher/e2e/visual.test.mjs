// What the customer sees, in the real web view at the window's own size (1280 × 800):
// every screen in every palette keeps the frame still and passes an accessibility
// engine, and tier-1 glass blurs what scrolls under it, checked by pixels.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import AxeBuilder from "@axe-core/webdriverio";
import { commandRecord, demoLauncherBinary, launch, startDriver, until, useFreshHome } from "./harness.mjs";
import { lowContrastTexts, placeholdersInView, textsInView, withPlaceholderColours } from "./contrast.mjs";
import { pageOf } from "./page.mjs";
import { decodePng } from "./png.mjs";

const PALETTES = ["ossidiana", "ossidiana-light", "officina", "officina-light", "proiezione", "proiezione-light"];
const SCREENS = ["#/", "#/catalog", "#/library", "#/downloads", "#/settings", "#/account", "#/demo", "#/product/demo-eco-free"];
const PAUSED = "DEMO Eco Free";

/** Shows the palette as the appearance picker does (the base palette has no attribute). */
const usePalette = (browser, palette) =>
  browser.execute((name) => {
    if (name === "ossidiana") document.documentElement.removeAttribute("data-palette");
    else document.documentElement.setAttribute("data-palette", name);
  }, palette);

/** Opens a screen and waits until it has its heading and nothing left loading. */
async function openScreen(browser, hash) {
  await pageOf(browser).open(hash);
  await until(`the screen ${hash} loaded`, () =>
    browser.execute(() => {
      const main = document.getElementById("hvt-main");
      return main?.querySelector("h1") !== null && main.querySelector(".hvt-skeleton, .hvt-loading, [aria-busy=true]") === null;
    }),
  );
}

/** Until the page marks no scroll that has not settled yet: its glass is at rest. */
const scrollSettled = (browser) =>
  until("the scroll settled", () => browser.execute(() => !document.documentElement.hasAttribute("data-scrolling")));

/** Until every image in view has arrived or failed (a lazy one starts loading as it comes into view). */
const imagesInView = (browser) =>
  until("the images in view", () =>
    browser.execute(() =>
      [...document.images].every((image) => {
        const box = image.getBoundingClientRect();
        const inView = box.width > 0 && box.bottom > 0 && box.top < window.innerHeight && box.right > 0 && box.left < window.innerWidth;
        return !inView || image.complete;
      }),
    ),
  );

/** The next painted frame at rest, its images in view arrived: the page's own frames, then screenshots until two agree. */
async function paintedFrame(browser) {
  let last;
  for (let attempt = 0; attempt < 40; attempt += 1) {
    await imagesInView(browser);
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await scrollSettled(browser);
    const shot = await browser.takeScreenshot();
    if (shot === last) return decodePng(Buffer.from(shot, "base64"));
    last = shot;
  }
  throw new Error("the web view never stopped painting");
}

/** How much neighbouring pixels of the region differ on average: high for sharp stripes, near 0 once blurred. */
function sharpness(image, { left, top, right, bottom }) {
  let sum = 0;
  let count = 0;
  for (let y = top; y < bottom; y += 1) {
    for (let x = left; x < right - 1; x += 1) {
      const here = (y * image.width + x) * image.channels;
      for (let channel = 0; channel < 3; channel += 1) sum += Math.abs(image.data[here + channel] - image.data[here + image.channels + channel]);
      count += 1;
    }
  }
  return sum / count;
}

/**
 * The accessibility engine's findings. It gives up when the page takes over a second to
 * answer whether it is ready, as it may on a loaded machine: then it is asked again.
 */
async function accessibilityFindings(browser) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await new AxeBuilder({ client: browser }).setLegacyMode(true).analyze();
    } catch (error) {
      if (attempt === 10 || !String(error?.message).includes("is not ready")) throw error;
    }
  }
}

/** How much two images differ on average in the region, per pixel and channel. */
function difference(first, second, { left, top, right, bottom }) {
  let sum = 0;
  for (let y = top; y < bottom; y += 1) {
    for (let x = left; x < right; x += 1) {
      const at = (y * first.width + x) * first.channels;
      for (let channel = 0; channel < 3; channel += 1) sum += Math.abs(first.data[at + channel] - second.data[at + channel]);
    }
  }
  return sum / ((right - left) * (bottom - top) * 3);
}

/**
 * Fills the main region with sharp black and white stripes, three pixels wide, scrolled to its
 * top edge (`#test-stripes`); gives the boxes of the toolbar, its search field and the navigation.
 */
const scrollStripesUnderToolbar = (browser) =>
  browser.execute(() => {
    const main = document.getElementById("hvt-main");
    const stripes = document.createElement("div");
    stripes.id = "test-stripes";
    stripes.style.cssText = "height: 200vh; background: repeating-linear-gradient(90deg, #000 0 3px, #fff 3px 6px)";
    main.append(stripes);
    main.scrollTop += stripes.getBoundingClientRect().top - main.getBoundingClientRect().top;
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    return { toolbar: box(".hvt-toolbar"), search: box(".hvt-quick-search"), nav: box(".hvt-nav") };
  });

/** The main region's scroll positions that show its content a screen at a time, three screens at most. */
const screenfuls = (browser) =>
  browser.execute(() => {
    const main = document.getElementById("hvt-main");
    const step = main.clientHeight - document.querySelector(".hvt-toolbar").offsetHeight;
    const views = [];
    for (let top = 0; views.length < 3; top += step) {
      views.push(Math.min(top, main.scrollHeight - main.clientHeight));
      if (top >= main.scrollHeight - main.clientHeight) break;
    }
    return views;
  });

/** What lets the document move: its scroll size, and where the frame is after a wheel over the navigation. */
async function documentMovement(browser) {
  const measure = () =>
    browser.execute(() => ({
      scrollHeight: document.documentElement.scrollHeight,
      bodyScrollHeight: document.body.scrollHeight,
      windowHeight: window.innerHeight,
      scrollTop: document.scrollingElement.scrollTop,
      frameTop: document.querySelector(".hvt-shell").getBoundingClientRect().top,
    }));
  const before = await measure();
  // The middle of the navigation column while the frame stands where it belongs.
  await browser.action("wheel").scroll({ origin: "viewport", x: 130, y: 400, deltaY: 800 }).perform();
  await browser.execute(() => window.scrollBy(0, 800));
  await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const after = await measure();
  await browser.execute(() => window.scrollTo(0, 0));
  return { before, after };
}

describe("what the customer sees", () => {
  let home;
  let driver;
  let app;
  let browser;

  before(async () => {
    home = await useFreshHome();
    driver = await startDriver();
    app = await launch(driver, { binary: demoLauncherBinary });
    browser = app.browser;
    const page = pageOf(browser);
    await until("the first render", () => browser.execute(() => performance.getEntriesByName("hvt:app-ready").length === 1));
    // Signed in, with a paused download: the screens show owned programs and a download's current
    // step. Set up through the commands, then shown afresh.
    await commandRecord(browser, "sign_in");
    await commandRecord(browser, "update_settings", { bandwidth_limit_kbps: 1000 });
    await commandRecord(browser, "claim_free_product", { product_id: "demo-eco-free" });
    const task = await commandRecord(browser, "start_download", { product_id: "demo-eco-free" });
    await commandRecord(browser, "pause_download", { task_id: task.task_id });
    await browser.refresh();
    await until("the first render", () => browser.execute(() => performance.getEntriesByName("hvt:app-ready").length === 1));
    await page.open("#/downloads");
    await page.cardIn(PAUSED, "paused");
    // Still frames: entrances and the carousel stand still, so the engine reads finished colours.
    await browser.execute(() => document.documentElement.setAttribute("data-motion", "reduced"));
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
    await home?.restore();
  });

  it("opens at the window's default size", async () => {
    assert.deepEqual(await browser.execute(() => [window.innerWidth, window.innerHeight]), [1280, 800]);
  });

  for (const palette of PALETTES) {
    it(`keeps the frame in the window and passes the accessibility engine on every screen in ${palette}`, async (t) => {
      await usePalette(browser, palette);
      const moved = [];
      const violations = [];
      const lowContrast = [];
      for (const hash of SCREENS) {
        await openScreen(browser, hash);
        await imagesInView(browser);
        const { before, after } = await documentMovement(browser);
        const still = (state) =>
          state.scrollHeight === state.windowHeight && state.bodyScrollHeight === state.windowHeight && state.scrollTop === 0 && state.frameTop === 0;
        if (!still(before) || !still(after)) moved.push({ hash, before, after });

        const results = await accessibilityFindings(browser);
        const contrast = (list) => list.find((rule) => rule.id === "color-contrast")?.nodes.length ?? 0;
        t.diagnostic(`${hash}: ${results.passes.length} rules pass, colour contrast checked on ${contrast(results.passes)} texts, ${contrast(results.incomplete)} left for review; violations ${results.violations.map((rule) => `${rule.id} (${rule.impact})`).join(", ") || "none"}`);
        for (const violation of results.violations) {
          if (violation.impact === "minor") continue;
          violations.push(`${hash} ${violation.id} (${violation.impact}): ${violation.nodes.map((node) => `${node.target.join(" ")} ${node.failureSummary.split("\n").slice(1).join(" ")}`).join(" | ")}`);
        }

        // The engine leaves texts on glass, gradients and artwork for review: their pixels decide.
        let checked = 0;
        for (const view of await screenfuls(browser)) {
          await browser.execute((top) => (document.getElementById("hvt-main").scrollTop = top), view);
          const image = await paintedFrame(browser);
          const texts = await textsInView(browser);
          texts.push(...(await withPlaceholderColours(browser, await placeholdersInView(browser), () => paintedFrame(browser))));
          checked += texts.length;
          lowContrast.push(...lowContrastTexts(image, texts).map((text) => `${hash} at ${view}px: ${text}`));
        }
        t.diagnostic(`${hash}: ${checked} lines of text checked against their painted background`);
        await browser.execute(() => (document.getElementById("hvt-main").scrollTop = 0));
      }
      assert.deepEqual({ moved, violations, lowContrast }, { moved: [], violations: [], lowContrast: [] });
    });
  }

  it("drops the glass's filters and the cards' soft shadow only while a page painted on the CPU scrolls", async () => {
    await usePalette(browser, "ossidiana");
    await openScreen(browser, "#/catalog");
    // With `scroll`, a scroll event first and the styles it brings read in the same script: no wait decides.
    const look = (scroll) =>
      browser.execute((dispatch) => {
        if (dispatch) document.getElementById("hvt-main").dispatchEvent(new Event("scroll"));
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        return {
          filters: [".hvt-nav", ".hvt-nav__pill", ".hvt-toolbar"].map((selector) => style(selector).getPropertyValue("backdrop-filter")),
          toolbar: style(".hvt-toolbar").backgroundColor,
          card: style(".hvt-product-card").boxShadow,
        };
      }, scroll);
    const cpu = await browser.execute(() => document.documentElement.dataset.painting === "cpu");
    await scrollSettled(browser);
    const atRest = await look(false);
    const whileScrolling = await look(true);
    await scrollSettled(browser);
    assert.deepEqual(await look(false), atRest, "the look at rest comes back");
    assert.ok(atRest.filters.every((filter) => filter.includes("blur(")), `glass at rest blurs: ${atRest.filters}`);
    if (!cpu) {
      assert.deepEqual(whileScrolling, atRest, "painted by the GPU, scrolling changes nothing");
      return;
    }
    assert.deepEqual(whileScrolling.filters, ["none", "none", "none"]);
    assert.notEqual(whileScrolling.toolbar, atRest.toolbar, "the toolbar's tint grows denser");
    assert.ok(atRest.card.startsWith(`${whileScrolling.card},`), `the cards keep their inset lines and lose the soft shadow: ${atRest.card} / ${whileScrolling.card}`);
  });

  it("shows the frame, not what scrolls, in the strip above the floating toolbar in every palette", async (t) => {
    await openScreen(browser, "#/settings");
    // Sharp stripes fill the main region from its top edge down.
    const { toolbar, nav } = await scrollStripesUnderToolbar(browser);
    // From the frame's inner top edge, where the navigation column starts, down to the toolbar.
    const strip = { left: Math.ceil(toolbar.left), right: Math.floor(toolbar.right), top: Math.ceil(nav.top), bottom: Math.floor(toolbar.top) };
    assert.ok(strip.bottom - strip.top >= 8, `a strip above the toolbar: ${JSON.stringify(strip)}`);
    const shown = {};
    for (const palette of PALETTES) {
      await usePalette(browser, palette);
      const scrolled = await paintedFrame(browser);
      await browser.execute(() => (document.getElementById("test-stripes").style.visibility = "hidden"));
      const frame = await paintedFrame(browser);
      await browser.execute(() => (document.getElementById("test-stripes").style.visibility = ""));
      shown[palette] = Math.round(difference(scrolled, frame, strip) * 10) / 10;
    }
    await browser.execute(() => document.getElementById("test-stripes").remove());
    await usePalette(browser, "ossidiana");
    t.diagnostic(`the strip above the toolbar, with the stripes scrolled under it against the frame alone (mean difference): ${JSON.stringify(shown)}`);
    for (const [palette, changed] of Object.entries(shown)) assert.ok(changed < 1, `${palette}: the stripes show above the toolbar (${changed})`);
  });

  it("blurs what scrolls under the toolbar's tier-1 glass in every palette that asks for it", async (t) => {
    await openScreen(browser, "#/settings");
    // Known content behind the toolbar: sharp black and white stripes, three pixels wide.
    const { toolbar, search } = await scrollStripesUnderToolbar(browser);
    // The toolbar right of the search field, clear of its rounded edges.
    const region = { left: Math.ceil(search.right) + 24, right: Math.floor(toolbar.right) - 24, top: Math.ceil(toolbar.top) + 12, bottom: Math.floor(toolbar.bottom) - 12 };
    const shown = {};
    for (const palette of PALETTES) {
      await usePalette(browser, palette);
      const asked = await browser.execute(() => getComputedStyle(document.querySelector(".hvt-toolbar")).getPropertyValue("--hvt-glass-filter-1").trim());
      if (asked === "none") continue;
      const glass = sharpness(await paintedFrame(browser), region);
      await browser.execute(() => document.querySelector(".hvt-toolbar").style.setProperty("backdrop-filter", "none"));
      const bare = sharpness(await paintedFrame(browser), region);
      await browser.execute(() => document.querySelector(".hvt-toolbar").style.removeProperty("backdrop-filter"));
      shown[palette] = { blurred: glass < bare / 10, glass: Math.round(glass), bare: Math.round(bare) };
    }
    // The refracting chain, where the page's probe found that the engine paints it, must blur too.
    await usePalette(browser, "ossidiana");
    const probed = await browser.execute(() => document.documentElement.dataset.refraction ?? "not rendered");
    await browser.execute(() => (document.documentElement.dataset.refraction = "rendered"));
    const refracting = sharpness(await paintedFrame(browser), region);
    await browser.execute((value) => {
      if (value === "rendered") document.documentElement.dataset.refraction = value;
      else delete document.documentElement.dataset.refraction;
    }, probed);
    shown.refracting = { probed, glass: Math.round(refracting) };
    await browser.execute(() => document.getElementById("test-stripes").remove());
    t.diagnostic(`sharpness under the toolbar, with its glass and without: ${JSON.stringify(shown)}`);
    const { refracting: refraction, ...blurring } = shown;
    assert.equal(refraction.probed === "rendered", refraction.glass < blurring.ossidiana.bare / 10, "the probe of the refraction filter agrees with the pixels");
    assert.deepEqual(
      Object.keys(blurring),
      ["ossidiana", "ossidiana-light", "proiezione", "proiezione-light"],
      "the palettes whose tier-1 glass blurs",
    );
    for (const [palette, { blurred, glass, bare }] of Object.entries(blurring)) {
      assert.ok(blurred, `${palette}: the stripes under the toolbar stay sharp (${glass} against ${bare} without the filter)`);
    }
  });
});
