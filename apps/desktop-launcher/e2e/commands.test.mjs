// Every command through the page's invoke function, against the launcher built
// for the loopback service and the dev service serving the demo data set: the
// web account signs in through a stand-in browser, downloads and runs a real
// installer package, and a product image arrives through the media scheme.
import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { nativeCommandNames } from "../../../scripts/command-names.mjs";
import { demoLauncherBinary, invokeCommand, launch, startDevService, startDriver, until, useFreshHome } from "./harness.mjs";

const COMMANDS = nativeCommandNames();

const called = new Set();

/** Calls a command as the page does, its input under `args`: the record, or the rejection value. */
function invoke(browser, command, args) {
  called.add(command);
  return invokeCommand(browser, command, args);
}

async function record(browser, command, args) {
  const answer = await invoke(browser, command, args);
  assert.ok(answer.ok, `${command} was refused: ${JSON.stringify(answer.reason)}`);
  return answer.record;
}

async function refusal(browser, command, args) {
  const answer = await invoke(browser, command, args);
  assert.ok(!answer.ok, `${command} answered ${JSON.stringify(answer.record)}`);
  return answer.reason;
}

const errorPayload = (code, retryable = false) => ({ code, issues: [], retryable });

describe("every command against the dev service", () => {
  let service;
  let driver;
  let app;
  let browser;
  let home;

  before(async () => {
    service = await startDevService();
    home = await useFreshHome();
    driver = await startDriver();
    app = await launch(driver, { args: ["--service-port", String(service.port)] });
    browser = app.browser;
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
    await service?.stop();
    await home?.restore();
  });

  const opened = () => home.opened();

  it("answers the application information from the build", async () => {
    assert.deepEqual(await record(browser, "get_app_info"), {
      product_name: "HARVENTA DESKTOP",
      version: "1.0.1",
      identifier: "com.harventa.desktop",
      build_channel: "release",
      synthetic_data: false,
    });
  });

  it("takes the service's catalog and refreshes it on request", async () => {
    const status = await until("the service's catalog", async () => {
      const current = await record(browser, "get_catalog_status");
      return current.connection === "online" && current.revision !== null ? current : undefined;
    });
    assert.equal(status.environment, "local");
    assert.equal(status.dropped_items, 0, "every manifest of the demo data set is valid as served");
    const refreshed = await record(browser, "refresh_catalog");
    assert.equal(typeof refreshed.refreshing, "boolean");
  });

  it("signs in through the browser and the site's callback", async () => {
    assert.equal((await record(browser, "get_session")).state, "signed_out");
    const session = await record(browser, "sign_in");
    assert.equal(session.state, "signed_in", JSON.stringify(session));
    assert.ok((await opened()).some((line) => line.startsWith(`${service.base}/desktop/authorize?`)));
  });

  it("shows home, catalog, product, library and announcements of the service", async () => {
    const home = await record(browser, "get_home");
    assert.equal(typeof home, "object");
    const catalog = await record(browser, "get_catalog", { sort: "title" });
    const ids = catalog.items.map((card) => card.product_id);
    assert.ok(ids.includes("demo-velluto-comp"), ids.join());
    const product = await record(browser, "get_product", { product_id: "demo-faro-eq" });
    assert.equal(product.card.product_id, "demo-faro-eq");
    const actions = await record(browser, "get_product_actions", ["demo-faro-eq"]);
    assert.equal(actions.primary.action, "install", JSON.stringify(actions));
    const library = await record(browser, "get_library");
    assert.ok(library.items.some((item) => item.card.product_id === "demo-faro-eq"), JSON.stringify(library));
    assert.ok(Array.isArray(await record(browser, "list_announcements")));
    assert.deepEqual(await refusal(browser, "get_product", { product_id: "no-such-product" }), errorPayload("not_found"));
  });

  it("downloads, verifies and runs an installer package, then finds its plug-in", async () => {
    assert.deepEqual(await refusal(browser, "claim_free_product", ["demo-eco-free"]), errorPayload("not_allowed"));
    const task = await record(browser, "start_download", { product_id: "demo-faro-eq" });
    assert.equal(task.simulated, false);
    // The package is small: these may find the task done already; either way the backend answers.
    const reachesBackend = async (command) => {
      const answer = await invoke(browser, command, { task_id: task.task_id });
      assert.ok(answer.ok || answer.reason.code, `${command}: ${JSON.stringify(answer)}`);
    };
    await reachesBackend("pause_download");
    await reachesBackend("resume_download");
    const done = await until("the installed plug-in", async () => {
      const tasks = await record(browser, "list_downloads");
      const current = tasks.find((listed) => listed.task_id === task.task_id);
      assert.notEqual(current?.state, "failed", JSON.stringify(current));
      return current?.state === "completed" ? current : undefined;
    });
    assert.equal(done.bytes_done, done.bytes_total);
    assert.deepEqual(await readdir(join(home.path, ".vst3")), ["demo-faro-eq.vst3"]);
    await reachesBackend("retry_download");
    assert.deepEqual(await refusal(browser, "cancel_download", ["no-such-task"]), errorPayload("not_found"));
    assert.deepEqual(await refusal(browser, "open_product", ["demo-faro-eq"]), errorPayload("not_allowed"));
    const uninstalled = await invoke(browser, "uninstall_product", { product_id: "demo-faro-eq" });
    assert.ok(uninstalled.ok || uninstalled.reason.code, JSON.stringify(uninstalled));
  });

  it("opens allowed links in the browser and refuses the others without it", async () => {
    const url = "https://www.harventa.example/account?tab=orders";
    assert.deepEqual(await record(browser, "open_external_link", { url }), { url, opened: true, simulated: false });
    assert.ok((await opened()).includes(url));
    for (const refused of [`${service.base}/`, "https://www.harventa.example/a b", "https://evil.example/"]) {
      assert.deepEqual(await refusal(browser, "open_external_link", { url: refused }), errorPayload("not_allowed"));
      assert.ok(!(await opened()).includes(refused));
    }
  });

  it("keeps settings and developer switches", async () => {
    assert.equal((await record(browser, "get_settings")).channel, "stable");
    assert.equal((await record(browser, "update_settings", { channel: "beta" })).channel, "beta");
    assert.equal((await record(browser, "get_dev_state")).latency_ms, 0);
    assert.equal((await record(browser, "update_dev_state", { latency_ms: 0, offline: false })).offline, false);
    const bad = await refusal(browser, "update_settings", { channel: "nightly" });
    assert.equal(typeof bad, "string", "a reader's complaint is the shell's own text");
  });

  it("loads a product's image through the media scheme", async () => {
    const product = await record(browser, "get_product", ["demo-velluto-comp"]);
    const icon = product.card.icon;
    assert.match(icon.url, /^hvtmedia:\/\/localhost\/media\/[0-9a-f]{64}\.png$/);
    const loads = (address) =>
      browser.execute(
        (src) =>
          new Promise((resolve) => {
            const image = new Image();
            image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
            image.onerror = () => resolve("refused");
            image.src = src;
          }),
        address,
      );
    assert.deepEqual(await loads(icon.url), [128, 128]);
    assert.equal(await loads(icon.url.replace(/[0-9a-f]{8}\.png$/, "00000000.png")), "refused");
  });

  it("signs out", async () => {
    assert.equal((await record(browser, "sign_out")).state, "signed_out");
  });

  it("called every one of the commands", () => {
    assert.deepEqual([...called].sort(), [...COMMANDS].sort());
  });
});

describe("the demo configuration", () => {
  let driver;
  let app;

  before(async () => {
    driver = await startDriver();
    app = await launch(driver, { binary: demoLauncherBinary });
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
  });

  it("signs in the demo account and shows the embedded catalog with simulated downloads", async () => {
    const { browser } = app;
    const session = await record(browser, "sign_in");
    assert.deepEqual(session, { state: "signed_in", display_name: "Utente demo", simulated: true });
    const catalog = await record(browser, "get_catalog", {});
    assert.ok(catalog.items.length > 10);
    const task = await record(browser, "start_download", ["demo-faro-eq"]);
    assert.equal(task.simulated, true);
    assert.deepEqual(await record(browser, "open_external_link", ["https://www.harventa.example/"]), {
      url: "https://www.harventa.example/",
      opened: false,
      simulated: true,
    });
  });
});
