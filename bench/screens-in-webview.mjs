// The measuring half of bench/screens-in-webview (which prepares the display and the build).
//
// The first screens in the real web view, measured in one run in the launcher (against
// harventa-dev-service, with the large catalog) and in a bare WebKitGTK window showing the
// same built page with the launcher's recorded answers: the time from a click on Catalog to
// the first cards, the time to scroll from the first to the last row, and the web view's
// memory once every route was shown at rest. Each step waits for the state it needs, for a
// bounded time; a state not reached or a figure missing ends the run, naming it.
import { commandRecord, startDevService, startDriver, until } from "../apps/desktop-launcher/e2e/harness.mjs";
import { besideBare, residentMemory, untilAtRest } from "./bare-platform.mjs";

const RUNS = Number(process.argv[2] ?? 9);
const PRODUCT = "demo-aurora-gate";
const DEFAULT_QUERY = { text: "", kinds: [], os: [], formats: [], categories: [], license: [], sort: "newest" };
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
/** Median and fastest of the runs. */
const spread = (values) => `${ms(median(values))} (fastest ${ms(Math.min(...values))})`;

/** Shows the screen of `hash` and waits until its heading reads `heading` and it is at rest. */
async function show(browser, hash, heading) {
  await browser.execute((target) => {
    window.location.hash = target;
  }, hash);
  await until(`the heading «${heading}» of ${hash}`, () =>
    browser.execute((text) => document.querySelector("#hvt-main h1")?.textContent === text, heading),
  );
  await untilAtRest(browser, `the screen ${hash}`);
}

/**
 * From a click on the Catalog link on Home, at rest, to the first product cards: in the
 * document, and painted (the task after the frame that shows them), in ms.
 */
async function clickToCards(browser) {
  await show(browser, "#/", "Home");
  const clicked = await browser.execute(() => {
    const link = document.querySelector('.hvt-nav__item[href="#/catalog"]');
    if (!link) return false;
    window.hvtClick = null;
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!document.querySelector(".hvt-vgrid__cell .hvt-product-card")) return;
      observer.disconnect();
      const shown = performance.now() - start;
      requestAnimationFrame(() => setTimeout(() => (window.hvtClick = { shown, painted: performance.now() - start })));
    });
    observer.observe(document.getElementById("root"), { childList: true, subtree: true });
    link.click();
    return true;
  });
  if (!clicked) throw new Error("no Catalog link on Home");
  return until("the first cards after the click on Catalog", () => browser.execute(() => window.hvtClick));
}

/**
 * Scrolls the main region one screen per frame from the first row until the
 * last card is rendered. The scroll runs in the page; this polls for its end,
 * which without a GPU can take minutes (at most 15).
 */
async function scrollToLastRow(browser) {
  await browser.execute(() => {
    const main = document.getElementById("hvt-main");
    main.scrollTop = 0;
    window.hvtScroll = null;
    requestAnimationFrame(() => {
      const start = performance.now();
      let frames = 0;
      const step = () => {
        const cells = document.querySelectorAll(".hvt-vgrid__cell");
        const last = cells[cells.length - 1];
        if (last && last.getAttribute("aria-posinset") === last.getAttribute("aria-setsize")) {
          const rows = Number(getComputedStyle(last.parentElement).getPropertyValue("--hvt-vgrid-rows"));
          window.hvtScroll = { ms: performance.now() - start, frames, rows };
          return;
        }
        frames += 1;
        main.scrollTop += main.clientHeight;
        requestAnimationFrame(step);
      };
      step();
    });
  });
  return until("the scroll to the last row", () => browser.execute(() => window.hvtScroll), 900_000);
}

/** Every screen of the page with its heading (the demo tools are not in this build: it shows Home there). */
const ROUTES = [
  ["#/", "Home"],
  ["#/catalog", "Catalogo"],
  [`#/product/${PRODUCT}`, "DEMO Aurora Gate"],
  ["#/library", "Libreria"],
  ["#/downloads", "Download"],
  ["#/settings", "Impostazioni"],
  ["#/account", "Account"],
  ["#/", "Home"],
];

/** Resident memory of the program and of its web view's processes, in KiB, once every route was shown at rest. */
async function memoryAfterRoutes(browser, pid) {
  for (const [hash, heading] of ROUTES) await show(browser, hash, heading);
  return residentMemory(pid);
}

async function measure(app) {
  const { browser } = app;
  await until("the first render", () => browser.execute(() => document.querySelector("#hvt-main h1") !== null));
  await untilAtRest(browser, "the start page");
  const { total } = await commandRecord(browser, "get_catalog", DEFAULT_QUERY);
  await clickToCards(browser); // warm-up
  // The status line reads the count with a thousands separator ("1.016 prodotti").
  const shown = await until(`the catalog's ${total} products`, () =>
    browser.execute((count) => {
      const status = document.querySelector(".hvt-page [role=status]")?.textContent;
      return status?.replace(/\D/g, "") === String(count) ? status : null;
    }, total),
  );
  const clicks = [];
  for (let run = 0; run < RUNS; run += 1) clicks.push(await clickToCards(browser));
  await untilAtRest(browser, "the catalog");
  const scroll = await scrollToLastRow(browser);
  return { clicks, total: shown, scroll, memory: await memoryAfterRoutes(browser, app.pid) };
}

/** Fails the run, naming the figure, when one of `program`'s is not a number above zero. */
function checkFigures(name, program) {
  const figures = { "scroll time": program.scroll.ms, "scrolled frames": program.scroll.frames, "scrolled rows": program.scroll.rows };
  for (const [what, value] of Object.entries(figures)) {
    if (!(Number.isFinite(value) && value > 0)) throw new Error(`${name}: no figure for the ${what} (read ${value})`);
  }
}

const service = await startDevService();
const driver = await startDriver();
try {
  const { launcher, bare: baseline } = await besideBare(driver, service, {
    productId: PRODUCT,
    async prepare(app) {
      await until("the catalog of the service", () =>
        app.browser.execute(() => document.querySelector('[data-catalog-origin="live"]') !== null),
      );
      await commandRecord(app.browser, "update_dev_state", { large_catalog: true });
    },
    measure,
  });
  checkFigures("the launcher", launcher);
  checkFigures("the bare web view", baseline);

  const shown = (runs) => runs.map((run) => run.shown);
  const painted = (runs) => runs.map((run) => run.painted);
  const rows = [
    ["catalog shown", launcher.total, baseline.total],
    [`click on Catalog to the first cards in the document, median of ${RUNS}`, spread(shown(launcher.clicks)), spread(shown(baseline.clicks)), median(shown(launcher.clicks)) / median(shown(baseline.clicks))],
    [`click on Catalog to the first cards painted, median of ${RUNS}`, spread(painted(launcher.clicks)), spread(painted(baseline.clicks)), median(painted(launcher.clicks)) / median(painted(baseline.clicks))],
    [`scroll from the first to the last of ${launcher.scroll.rows} rows, a screen per frame`, `${ms(launcher.scroll.ms)} in ${launcher.scroll.frames} frames`, `${ms(baseline.scroll.ms)} in ${baseline.scroll.frames} frames`, launcher.scroll.ms / baseline.scroll.ms],
    ["web view memory after every route, at rest", `${launcher.memory.webView} KiB`, `${baseline.memory.webView} KiB`, launcher.memory.webView / baseline.memory.webView],
    ["host process memory", `${launcher.memory.host} KiB`, `${baseline.memory.host} KiB`, launcher.memory.host / baseline.memory.host],
  ];
  console.log("figure | launcher | bare web view | ratio");
  for (const [figure, ours, bare, ratio] of rows) console.log(`${figure} | ${ours} | ${bare} | ${ratio === undefined ? "" : ratio.toFixed(2)}`);
} finally {
  await driver.stop();
  await service.stop();
}
