// The measuring half of bench/page-journeys (which prepares the display and the build).
//
// The launcher against the dev service, driven through the customer's road by clicks, with
// its resident memory (host process and web view) once its start page is at rest and once the
// last screen of the road is; then the bare WebKitGTK program showing the same built page with
// the launcher's answers recorded after the road, taken through the same screens, and measured
// the same way.
import { startDevService, startDriver, until, useFreshHome } from "../apps/desktop-launcher/e2e/harness.mjs";
import { pageOf } from "../apps/desktop-launcher/e2e/page.mjs";
import { besideBare, residentMemory, untilAtRest } from "./bare-platform.mjs";

const PRODUCT = "demo-faro-eq";
const SCREENS = ["#/library", "#/", "#/catalog", `#/product/${PRODUCT}`, "#/downloads", "#/library", "#/settings", "#/account", "#/"];

/** Waits until a screen's heading is shown. */
const headingShown = (browser, what) => until(what, () => browser.execute(() => document.querySelector("#hvt-main h1") !== null));

/** Shows every screen of the road in turn, the catalog to its last row; the last one at rest. */
async function tour(browser) {
  const page = pageOf(browser);
  for (const hash of SCREENS) {
    await page.open(hash);
    await headingShown(browser, `the screen ${hash}`);
    if (hash === "#/catalog") {
      await until("the catalog's cards", () => browser.execute(() => document.querySelectorAll(".hvt-product-card").length > 0));
      await browser.execute(() => document.getElementById("hvt-main").scrollTo(0, 1e6));
    }
  }
  await untilAtRest(browser, "the last screen");
}

/** The customer's road by clicks: sign-in, a download to the installed plug-in, then every screen. */
async function road(browser) {
  const page = pageOf(browser);
  await page.open("#/account");
  await page.click("Accedi con il browser");
  await until("the library", async () => (await page.hash()) === "#/library");
  await page.open(`#/product/${PRODUCT}`);
  await page.click("Installa");
  await page.open("#/downloads");
  await page.cardIn("DEMO Faro EQ", "completed");
  await tour(browser);
}

/** Resident memory once the start page is at rest, and after `walk`. */
function measureWith(walk) {
  return async (app) => {
    await headingShown(app.browser, "the first render");
    await untilAtRest(app.browser, "the start page");
    const start = await residentMemory(app.pid);
    await walk(app.browser);
    return { start, road: await residentMemory(app.pid) };
  };
}

const home = await useFreshHome();
const service = await startDevService();
const driver = await startDriver();
try {
  const { launcher, bare } = await besideBare(driver, service, {
    productId: PRODUCT,
    measure: measureWith(road),
    measureBare: measureWith(tour),
  });
  const kib = (value) => `${value} KiB`;
  const rows = [
    ["web view memory, start page at rest", launcher.start.webView, bare.start.webView],
    ["host process memory, start page at rest", launcher.start.host, bare.start.host],
    ["web view memory after the road", launcher.road.webView, bare.road.webView],
    ["host process memory after the road", launcher.road.host, bare.road.host],
    ["together after the road", launcher.road.webView + launcher.road.host, bare.road.webView + bare.road.host],
  ];
  console.log("figure | launcher | bare web view | ratio");
  for (const [figure, ours, theirs] of rows) console.log(`${figure} | ${kib(ours)} | ${kib(theirs)} | ${(ours / theirs).toFixed(2)}`);
} finally {
  await driver.stop();
  await service.stop();
  await home.restore();
}
