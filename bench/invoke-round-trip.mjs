// The measuring half of bench/invoke-round-trip (which prepares the display and the build).
//
// The web view's clock (performance.now) ticks in whole milliseconds, so each call is timed
// from the edge of a tick: a call answered before the next edge took under 1 ms, one answered
// k ticks later took between k and k + 1 ms. That places the median and the 99th percentile
// in their millisecond exactly. The mean comes from one run of all calls back to back.
import { launch, startDevService, startDriver } from "../apps/desktop-launcher/e2e/harness.mjs";

const calls = Number(process.argv[2] ?? 1000);

/** For each of `count` calls made one after the other in the page: whole ticks until its answer. */
function ticksInPage(browser, command, args, count) {
  return browser.execute(
    async (name, value, n) => {
      const invoke = window.__HARVENTA__.invoke;
      const edge = () => {
        const tick = performance.now();
        let next;
        while ((next = performance.now()) === tick);
        return next;
      };
      const ticks = [];
      for (let i = 0; i < n; i++) {
        const start = edge();
        await invoke(name, value).catch(() => {});
        ticks.push(Math.round(performance.now() - start));
      }
      return ticks;
    },
    command,
    args,
    count,
  );
}

function meanInPage(browser, command, args, count) {
  return browser.execute(
    async (name, value, n) => {
      const start = performance.now();
      for (let i = 0; i < n; i++) await window.__HARVENTA__.invoke(name, value).catch(() => {});
      return (performance.now() - start) / n;
    },
    command,
    args,
    count,
  );
}

/**
 * Waits until the page paints steadily: `frames` animation frames in a row, each within
 * `gapMs` of the one before; gives the milliseconds waited. Without a GPU the page's first
 * frames come seconds after its load (WebKit's compositor first compiles its shaders in Mesa's
 * llvmpipe), and for some seconds more WebKit paints the page in frames of 60-100 ms that hold
 * the page's main thread (and the launcher's, which paints the window) for tens of
 * milliseconds each: calls timed then measure the start of the web view, not the bridge.
 */
function untilPaintingSteadily(browser, frames = 60, gapMs = 34) {
  return browser.execute(
    async (count, gap) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const start = performance.now();
      let last = await frame();
      for (let steady = 0; steady < count; ) {
        const now = await frame();
        steady = now - last < gap ? steady + 1 : 0;
        last = now;
      }
      return performance.now() - start;
    },
    frames,
    gapMs,
  );
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
const bucket = (ticks) => (ticks === 0 ? "< 1 ms" : `${ticks}-${ticks + 1} ms`);

const service = await startDevService();
const driver = await startDriver();
const app = await launch(driver, { args: ["--service-port", String(service.port)] });
try {
  const { browser } = app;
  const call = (command, args) => browser.execute((c, a) => window.__HARVENTA__.invoke(c, a), command, args);
  await call("update_dev_state", { args: { latency_ms: 0 } });
  for (let i = 0; ; i++) {
    const status = await call("get_catalog_status", {});
    if (status.connection === "online" && status.revision !== null) break;
    if (i > 200) throw new Error("the catalog did not arrive");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const catalog = await call("get_catalog", { args: {} });
  await browser.setTimeout({ script: 120_000 });
  const waited = await untilPaintingSteadily(browser);

  console.log(`${calls} round trips each through window.__HARVENTA__.invoke, latency 0, one at a time`);
  console.log(`(get_catalog answers ${catalog.items.length} products, ${JSON.stringify(catalog).length} bytes of JSON)`);
  console.log(`(timed once the page painted steadily, ${(waited / 1000).toFixed(1)} s after its catalog arrived)`);
  console.log("what                          mean ms   median     p99        under 1 ms");
  for (const [name, command, args] of [
    ["shell refusal (no command)", "no_such_command", {}],
    ["get_app_info", "get_app_info", {}],
    ["get_catalog", "get_catalog", { args: {} }],
  ]) {
    await ticksInPage(browser, command, args, Math.min(100, calls)); // warm-up
    const ticks = (await ticksInPage(browser, command, args, calls)).sort((a, b) => a - b);
    const mean = await meanInPage(browser, command, args, calls);
    const under = (100 * ticks.filter((t) => t === 0).length) / ticks.length;
    console.log(
      `${name.padEnd(28)}${mean.toFixed(3).padStart(9)}   ${bucket(percentile(ticks, 50)).padEnd(10)} ` +
        `${bucket(percentile(ticks, 99)).padEnd(10)} ${under.toFixed(1).padStart(8)} %`,
    );
  }
} finally {
  await app.end();
  await driver.stop();
  await service.stop();
}
