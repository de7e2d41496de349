// The measuring half of bench/screens-in-webview (which prepares the display and the build).
//
// The first screens in the real web view, measured in one run in the launcher (against
// harventa-dev-service, with the large catalog) and in a bare WebKitGTK window showing the
// same built page with the launcher's recorded answers: the time from a click on Catalog to
// the first cards, the time to scroll from the first to the last row, and the web view's
// memory after every route.
import { setTimeout as sleep } from "node:timers/promises";
import { commandRecord, startDevService, startDriver } from "../apps/desktop-launcher/e2e/harness.mjs";
import { besideBare, residentMemory } from "./bare-platform.mjs";

const RUNS = Number(process.argv[2] ?? 9);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
/** Median and fastest of the runs. */
const spread = (values) => `${ms(median(values))} (fastest ${ms(Math.min(...values))})`;

async function waitForPage(browser, probe, what) {
  await browser.waitUntil(() => browser.execute(probe), { timeout: 30_000, timeoutMsg: `timed out waiting for ${what}` });
}

/**
 * From a click on the Catalog link on Home to the first product cards: in the
 * document, and painted (the task after the frame that shows them), in ms.
 */
async function clickToCards(browser) {
  await browser.execute(() => {
    window.location.hash = "#/";
  });
  await waitForPage(browser, () => document.querySelector("h1")?.textContent === "Home", "Home");
  await sleep(300);
  return browser.execute(
    () =>
      new Promise((resolve) => {
        const start = performance.now();
        const observer = new MutationObserver(() => {
          if (!document.querySelector(".hvt-vgrid__cell .hvt-product-card")) return;
          observer.disconnect();
          const shown = performance.now() - start;
          requestAnimationFrame(() => setTimeout(() => resolve({ shown, painted: performance.now() - start })));
        });
        observer.observe(document.getElementById("root"), { childList: true, subtree: true });
        document.querySelector('.hvt-nav__item[href="#/catalog"]').click();
      }),
  );
}

/**
 * Scrolls the main region one screen per frame from the first row until the
 * last card is rendered. The scroll runs in the page; this polls for its end,
 * which without a GPU can take minutes.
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
  let result = null;
  await browser.waitUntil(async () => (result = await browser.execute(() => window.hvtScroll)) !== null, {
    timeout: 900_000,
    interval: 1000,
    timeoutMsg: "the scroll did not reach the last row",
  });
  return result;
}

const ROUTES = ["#/", "#/catalog", "#/product/demo-aurora-gate", "#/library", "#/downloads", "#/settings", "#/account", "#/demo", "#/"];

/** Resident memory of the web view's processes, in KiB, after every route was shown. */
async function memoryAfterRoutes(browser, pid) {
  for (const route of ROUTES) {
    await browser.execute((hash) => {
      window.location.hash = hash;
    }, route);
    await sleep(1500);
  }
  await sleep(3000);
  return residentMemory(pid);
}

async function measure(app) {
  const { browser } = app;
  await waitForPage(browser, () => document.querySelector(".hvt-nav__footer") !== null, "the page");
  await sleep(2000);
  await clickToCards(browser); // warm-up
  const clicks = [];
  for (let run = 0; run < RUNS; run += 1) clicks.push(await clickToCards(browser));
  const total = await browser.execute(() => document.querySelector(".hvt-page [role=status]")?.textContent);
  const scroll = await scrollToLastRow(browser);
  return { clicks, total, scroll, memory: await memoryAfterRoutes(browser, app.pid) };
}

const service = await startDevService();
const driver = await startDriver();
try {
  const { launcher, bare: baseline } = await besideBare(driver, service, {
    productId: "demo-aurora-gate",
    async prepare(app) {
      await waitForPage(app.browser, () => document.querySelector('[data-catalog-origin="live"]') !== null, "the catalog");
      await commandRecord(app.browser, "update_dev_state", { large_catalog: true });
    },
    measure,
  });

  const shown = (runs) => runs.map((run) => run.shown);
  const painted = (runs) => runs.map((run) => run.painted);
  const rows = [
    ["catalog shown", launcher.total, baseline.total],
    [`click on Catalog to the first cards in the document, median of ${RUNS}`, spread(shown(launcher.clicks)), spread(shown(baseline.clicks)), median(shown(launcher.clicks)) / median(shown(baseline.clicks))],
    [`click on Catalog to the first cards painted, median of ${RUNS}`, spread(painted(launcher.clicks)), spread(painted(baseline.clicks)), median(painted(launcher.clicks)) / median(painted(baseline.clicks))],
    [`scroll from the first to the last of ${launcher.scroll.rows} rows, a screen per frame`, `${ms(launcher.scroll.ms)} in ${launcher.scroll.frames} frames`, `${ms(baseline.scroll.ms)} in ${baseline.scroll.frames} frames`, launcher.scroll.ms / baseline.scroll.ms],
    ["web view memory after every route", `${launcher.memory.webView} KiB`, `${baseline.memory.webView} KiB`, launcher.memory.webView / baseline.memory.webView],
    ["host process memory", `${launcher.memory.host} KiB`, `${baseline.memory.host} KiB`, launcher.memory.host / baseline.memory.host],
  ];
  console.log("figure | launcher | bare web view | ratio");
  for (const [figure, ours, bare, ratio] of rows) console.log(`${figure} | ${ours} | ${bare} | ${ratio === undefined ? "" : ratio.toFixed(2)}`);
} finally {
  await driver.stop();
  await service.stop();
}
