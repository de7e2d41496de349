// The measuring half of bench/page-journeys (which prepares the display and the build): the
// launcher against the dev service, and its resident memory (own and web view processes)
// 3 seconds after start and after the customer's road by clicks.
import { readdir, readFile } from "node:fs/promises";
import { setTimeout as sleep } from "node:timers/promises";
import { launch, startDevService, startDriver, useFreshHome } from "../apps/desktop-launcher/e2e/harness.mjs";
import { pageOf, until } from "../apps/desktop-launcher/e2e/page.mjs";

const readText = (path) => readFile(path, "utf8").catch(() => "");

/** Resident memory in KiB of a process and of every process below it. */
async function residentMemory(pid) {
  const parents = new Map();
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readText(`/proc/${entry}/stat`);
    if (stat) parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
  }
  const below = (root) => [...parents].filter(([, parent]) => parent === root).flatMap(([child]) => [child, ...below(child)]);
  const rss = async (id) => Number((await readText(`/proc/${id}/status`)).match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
  const own = await rss(pid);
  let web = 0;
  for (const child of below(pid)) web += await rss(child);
  return { own, web, total: own + web };
}

const show = (label, memory) =>
  console.log(`${label}: launcher ${memory.own} KiB, web view ${memory.web} KiB, together ${memory.total} KiB`);

const home = await useFreshHome();
const service = await startDevService();
const driver = await startDriver();
const app = await launch(driver, { args: ["--service-port", String(service.port)] });
try {
  const page = pageOf(app.browser);
  await until("the first render", () => app.browser.execute(() => performance.getEntriesByName("hvt:app-ready").length > 0));
  await sleep(3_000);
  const before = await residentMemory(app.pid);
  show("memory 3 s after start", before);

  await page.open("#/account");
  await page.click("Accedi con il browser");
  await until("the library", async () => (await page.hash()) === "#/library");
  await page.open("#/");
  await page.shows("Novità HARVENTA");
  await page.open("#/catalog");
  await until("the catalog's cards", () => app.browser.execute(() => document.querySelectorAll(".hvt-product-card").length > 0));
  await app.browser.execute(() => document.getElementById("hvt-main").scrollTo(0, 1e6));
  await page.open("#/product/demo-faro-eq");
  await page.click("Installa");
  await page.open("#/downloads");
  await page.cardIn("DEMO Faro EQ", "completed");
  for (const hash of ["#/library", "#/settings", "#/account", "#/"]) {
    await page.open(hash);
    await sleep(500);
  }
  await sleep(3_000);
  const after = await residentMemory(app.pid);
  show("memory after the journeys", after);
  console.log(`after / before: x${(after.total / before.total).toFixed(2)}`);
} finally {
  await app.end();
  await driver.stop();
  await service.stop();
  await home.restore();
}
