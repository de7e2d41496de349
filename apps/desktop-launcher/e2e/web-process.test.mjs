// The web view's process ends under the launcher (a crash, the out-of-memory
// killer): the page comes back in the same window with the native state kept,
// and a process that keeps ending leaves a plain message in place of the view.
// Its end also ends the WebDriver session open then: the tests open another.
// When the launcher itself is stopped, the web process ends first. A web
// process started while the launcher holds connections holds none of them.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import {
  commandRecord,
  connectionCounter,
  demoLauncherBinary,
  launchAttached,
  recordingProxy,
  replacePackage,
  startDevService,
  tcpSocketsOf,
  until,
  useFreshHome,
} from "./harness.mjs";
import { pageOf } from "./page.mjs";

const isRunning = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/** True once the page has rendered. */
const pageShown = (browser) => browser.execute(() => performance.getEntriesByName("hvt:app-ready").length === 1);

/** Kills the one web process that shows the page; gives its pid. */
async function killWebProcess(app) {
  const pids = await until("the web process", async () => {
    const live = await app.webProcesses();
    return live.length > 0 ? live : undefined;
  });
  assert.equal(pids.length, 1, `web processes ${pids}`);
  process.kill(pids[0], "SIGKILL");
  return pids[0];
}

describe("the web view's process under the launcher", () => {
  let home;

  before(async () => {
    home = await useFreshHome();
  });

  after(async () => {
    await home?.restore();
  });

  it("comes back with the page's start, the download still running and the commands answered", async (t) => {
    const app = await launchAttached({ binary: demoLauncherBinary, args: ["--trace-startup"] });
    try {
      let browser = await app.session();
      let page = pageOf(browser);
      await until("the first render", () => pageShown(browser));
      await commandRecord(browser, "sign_in");
      await commandRecord(browser, "claim_free_product", { product_id: "demo-eco-free" });
      // 1,000 bytes a second: the download outlasts the test.
      await commandRecord(browser, "update_settings", { bandwidth_limit_kbps: 8 });
      await page.open("#/product/demo-eco-free");
      await page.click("Installa");
      await page.open("#/downloads");
      const before = await page.cardIn("DEMO Eco Free", "downloading");
      const [task] = await commandRecord(browser, "list_downloads");

      // A call still in flight when the process ends: its answer has nowhere to go.
      await commandRecord(browser, "update_dev_state", { latency_ms: 1500 });
      await browser.execute(() => {
        window.__HARVENTA__.invoke("list_downloads");
      });
      const killed = await killWebProcess(app);
      const killedAt = Date.now();
      await until("the end on stderr", () => app.stderr().includes("process crashed"));
      browser = await app.session();
      page = pageOf(browser);
      await until("the page shown again", () => pageShown(browser));
      const shownAfterMs = Date.now() - killedAt;

      assert.notDeepEqual(await app.webProcesses(), [killed]);
      assert.ok(["", "#/"].includes(await page.hash()), await page.hash());
      // The new process has the network lock and the page's policy of the first.
      const listener = await connectionCounter();
      try {
        const outcome = await browser.execute(
          (port) =>
            fetch(`http://127.0.0.1:${port}/`).then(
              () => "answered",
              (error) => error.name,
            ),
          listener.port,
        );
        assert.equal(outcome, "TypeError");
        assert.equal(listener.connections(), 0);
      } finally {
        await listener.close();
      }
      await sleep(2_000); // the call of the ended page has been answered by now
      assert.equal((await commandRecord(browser, "get_app_info")).product_name, "HARVENTA DESKTOP");
      await commandRecord(browser, "update_dev_state", { latency_ms: 0 });
      const downloads = await commandRecord(browser, "list_downloads");
      assert.deepEqual(
        downloads.map(({ task_id, state }) => ({ task_id, state })),
        [{ task_id: task.task_id, state: "downloading" }],
      );
      await page.open("#/downloads");
      const shown = await page.cardIn("DEMO Eco Free", "downloading");
      assert.ok(shown.percent >= before.percent, `${shown.percent} % after ${before.percent} %`);

      const stderr = app.stderr();
      assert.match(stderr, /^\[harventa\] the web view's process crashed: loading the page again$/m);
      const firstRender = stderr.match(/first render (\d+) ms after process start/)?.[1];
      const renderedAgain = stderr.match(/page shown again (\d+) ms after the web view's process ended/)?.[1];
      assert.ok(firstRender && renderedAgain, stderr);
      t.diagnostic(
        `first render ${firstRender} ms after start; page shown again ${renderedAgain} ms after the ` +
          `process ended (${shownAfterMs} ms from the kill until WebDriver saw it)`,
      );
    } finally {
      await app.end();
    }
  });

  it("ends on SIGTERM by closing its window, its web process ended before it", async () => {
    const app = await launchAttached({ binary: demoLauncherBinary });
    try {
      const browser = await app.session();
      await until("the first render", () => pageShown(browser));
      const [web] = await app.webProcesses();
      process.kill(app.pid, "SIGTERM");
      assert.equal(await app.exitStatus(15_000), 0);
      // Ended, or a zombie that init reaps now that its parent is gone.
      await until("the web process gone", () => !isRunning(web), 2_000);
    } finally {
      await app.end();
    }
  });

  it("stops loading the page after three ends within a minute, shows its message and closes cleanly", async () => {
    const app = await launchAttached({ binary: demoLauncherBinary });
    try {
      for (let end = 1; end <= 3; end += 1) {
        const browser = await app.session();
        await until(`the page before end ${end}`, () => pageShown(browser));
        await killWebProcess(app);
        await until(`end ${end} on stderr`, () => app.stderr().split("process crashed").length > end);
      }
      assert.match(
        app.stderr(),
        /^\[harventa\] the web view's process crashed, 3 times within 60 s: the view stays stopped$/m,
      );
      await sleep(3_000);
      assert.deepEqual(await app.webProcesses(), []);
      const browser = await app.session();
      await browser.closeWindow().catch(() => {});
      assert.equal(await app.exitStatus(15_000), 0);
    } finally {
      await app.end();
    }
  });
});

describe("the web view's process beside the launcher's connections", () => {
  let home;
  let service;
  let proxy;

  before(async () => {
    home = await useFreshHome();
    service = await startDevService({
      // 64 MB, more than the buffers between the service and the launcher hold:
      // the service still sends when the download pauses.
      prepare: (folder) => replacePackage(folder, "demo-faro-eq", `#!/bin/sh\n# ${"padding ".repeat(8_000_000)}\n`),
    });
    // The launcher talks to the service through it: it sees each connection's end.
    proxy = await recordingProxy(service.port);
  });

  after(async () => {
    proxy?.close();
    await service?.stop();
    await home?.restore();
  });

  it("holds no connection of a download running when it starts, and a pause closes the download's connection", async () => {
    const app = await launchAttached({ args: ["--service-port", String(proxy.port)] });
    try {
      let browser = await app.session();
      await until("the first render", () => pageShown(browser));
      assert.equal((await commandRecord(browser, "sign_in")).state, "signed_in");
      await commandRecord(browser, "update_settings", { bandwidth_limit_kbps: 8 });
      const task = await commandRecord(browser, "start_download", { product_id: "demo-faro-eq" });
      const download = await until("the download's connection", () =>
        proxy.connections().find((connection) => connection.requestLine?.startsWith("GET /v1/downloads/")),
      );

      // The web process starts again while the download runs.
      const killed = await killWebProcess(app);
      await until("the end on stderr", () => app.stderr().includes("process crashed"));
      browser = await app.session();
      await until("the page shown again", () => pageShown(browser));
      const [web] = await app.webProcesses();
      assert.ok(web !== undefined && web !== killed, `web process ${web} after ${killed}`);
      assert.equal((await commandRecord(browser, "list_downloads"))[0].state, "downloading");
      const toService = (socket) => socket.includes(` 127.0.0.1:${proxy.port} `);
      const launcherSockets = await tcpSocketsOf(app.pid);
      assert.ok(launcherSockets.some(toService), `the launcher's connections: ${launcherSockets}`);
      // Its own connection to the remote inspector that WebDriver drives is the only one it may have.
      const webSockets = await tcpSocketsOf(web);
      assert.equal(download.endedByClient, false);

      await commandRecord(browser, "pause_download", { task_id: task.task_id });
      const ended = await until("the download's connection ended", () => download.endedByClient, 10_000).catch(() => false);
      assert.deepEqual(
        webSockets.filter((socket) => toService(socket) || launcherSockets.includes(socket)),
        [],
        `TCP sockets of the web process: ${webSockets}`,
      );
      assert.ok(ended, "the service saw no end of the download's connection after the pause");
    } finally {
      await app.end();
    }
  });
});
