// The measuring half of bench/screens-in-webview (which prepares the display and the build).
//
// The first screens in the real web view, measured in one run in the launcher (against
// harventa-dev-service, with the large catalog) and in a bare WebKitGTK window showing the
// same built page with the launcher's recorded answers: the time from a click on Catalog to
// the first cards, the time to scroll from the first to the last row, and the web view's
// memory after every route.
import { mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { commandRecord, launch, startDevService, startDriver } from "../apps/desktop-launcher/e2e/harness.mjs";

const RUNS = Number(process.argv[2] ?? 9);
const DEFAULT_QUERY = { text: "", kinds: [], os: [], formats: [], categories: [], license: [], sort: "newest" };
const distDir = fileURLToPath(new URL("../apps/desktop-launcher/dist", import.meta.url));
const bareBinary = join(process.env.HVT_BUILD_DIR ?? "", "apps/desktop-launcher/harventa-bare-webview");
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

const readText = (path) => readFile(path, "utf8").catch(() => undefined);
const residentKiB = async (pid) => Number((await readText(`/proc/${pid}/status`))?.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);

/** Resident memory in KiB of a process and, summed, of every process below it (the web view's). */
async function residentMemory(pid) {
  const parents = new Map();
  for (const entry of await readdir("/proc")) {
    const stat = /^\d+$/.test(entry) ? await readText(`/proc/${entry}/stat`) : undefined;
    if (stat) parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
  }
  const below = (root) => [...parents].filter(([, parent]) => parent === root).flatMap(([child]) => [child, ...below(child)]);
  const children = await Promise.all(below(pid).map(residentKiB));
  return { host: await residentKiB(pid), webView: children.reduce((sum, kib) => sum + kib, 0) };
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

/** The invoke function of the bare window: the launcher's answers, parsed at each call as the shell's are. */
function bridgeScript(answers) {
  return `Object.defineProperty(window, "__HARVENTA__", { value: Object.freeze({ invoke: (command) => {
    const answers = ${JSON.stringify(answers)};
    return Object.hasOwn(answers, command) ? Promise.resolve(JSON.parse(answers[command])) : Promise.reject("not recorded: " + command);
  } }) });`;
}

const service = await startDevService();
const driver = await startDriver();
const work = await mkdtemp(join(tmpdir(), "hvt-bench-"));
try {
  const app = await launch(driver, { args: ["--service-port", String(service.port)] });
  let launcher;
  const answers = {};
  try {
    await waitForPage(app.browser, () => document.querySelector('[data-catalog-origin="live"]') !== null, "the catalog");
    await commandRecord(app.browser, "update_dev_state", { large_catalog: true });
    launcher = await measure(app);
    const recorded = {
      get_app_info: [], get_session: [], get_settings: [], get_dev_state: [], list_downloads: [], get_catalog_status: [],
      refresh_catalog: [], get_home: [], get_catalog: [DEFAULT_QUERY], get_product: [{ product_id: "demo-aurora-gate" }], get_library: [],
    };
    for (const [command, args] of Object.entries(recorded)) answers[command] = JSON.stringify(await commandRecord(app.browser, command, ...args));
  } finally {
    await app.end();
  }
  const script = join(work, "bridge.js");
  await writeFile(script, bridgeScript(answers));
  const bare = await launch(driver, { binary: bareBinary, args: [distDir, join(service.folder, "catalog/media"), script] });
  let baseline;
  try {
    baseline = await measure(bare);
  } finally {
    await bare.end();
  }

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
  await rm(work, { recursive: true, force: true });
}
