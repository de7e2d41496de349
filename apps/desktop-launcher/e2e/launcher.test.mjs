import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { connectionCounter, launch, startDriver } from "./harness.mjs";

const APP_ORIGIN = "harventa://localhost";
const DATA_FOLDER = join(process.env.XDG_DATA_HOME ?? "", "com.harventa.desktop");
const APP_INFO =
  '{"product_name":"HARVENTA DESKTOP","version":"1.0.1","identifier":"com.harventa.desktop",' +
  '"build_channel":"release","synthetic_data":false}';

// The page's script as the launcher embeds it: its digest is the one script source the policy allows.
const distAssets = new URL("../dist/assets/", import.meta.url);
const scriptName = readdirSync(distAssets).find((name) => name.endsWith(".js"));
const script = readFileSync(new URL(scriptName, distAssets));
const scriptDigest = createHash("sha256").update(script).digest("base64");
const PAGE_POLICY =
  `default-src 'self'; script-src 'self' 'sha256-${scriptDigest}'; style-src 'self'; ` +
  "img-src 'self' data: http://hvtmedia.localhost hvtmedia:; font-src 'self'; " +
  "connect-src ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; " +
  "form-action 'none'; frame-ancestors 'none'";

/** Calls a command through the page's invoke function; the answer or the rejection as the page sees it. */
function invokeInPage(browser, command) {
  return browser.execute(
    (name) =>
      window.__HARVENTA__.invoke(name).then(
        (value) => ({ resolved: JSON.stringify(value) }),
        (reason) => ({ rejected: reason, type: typeof reason }),
      ),
    command,
  );
}

describe("the launcher in its web view", () => {
  let driver;
  let app;
  let browser;

  before(async () => {
    // A data folder that others may enter, as an earlier start may have left it.
    mkdirSync(DATA_FOLDER, { recursive: true });
    chmodSync(DATA_FOLDER, 0o755);
    driver = await startDriver();
    app = await launch(driver);
    browser = app.browser;
    await browser.waitUntil(() => browser.execute(() => document.querySelector("#root footer") !== null), {
      timeout: 15_000,
      timeoutMsg: "the page did not render its version line",
    });
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
  });

  it("opens the window main at 1280 × 800 inside, centred on the screen", async () => {
    const inner = await browser.execute(() => [window.innerWidth, window.innerHeight]);
    assert.deepEqual(inner, [1280, 800]);
    const rect = await browser.getWindowRect();
    const screenSize = await browser.execute(() => [screen.width, screen.height]);
    assert.deepEqual(
      [rect.x, rect.y],
      [Math.floor((screenSize[0] - rect.width) / 2), Math.floor((screenSize[1] - rect.height) / 2)],
      JSON.stringify({ rect, screenSize }),
    );
    assert.equal(await browser.getTitle(), "HARVENTA DESKTOP");
  });

  it("shows the page's first form once started: rendered, visible and inside the window", async () => {
    const shown = await browser.execute(() => {
      const form = document.getElementById("root").firstElementChild;
      const box = form?.getBoundingClientRect();
      return {
        ready: performance.getEntriesByName("hvt:app-ready").length,
        visible: form !== null && form.checkVisibility(),
        inside: box !== undefined && box.width > 0 && box.height > 0 && box.left < innerWidth && box.top < innerHeight,
      };
    });
    assert.deepEqual(shown, { ready: 1, visible: true, inside: true });
    assert.equal(await browser.$("#root .hvt-nav__name").isDisplayed(), true);
  });

  it("renders the application into #root of the entry page from the app origin", async () => {
    assert.equal(await browser.getUrl(), `${APP_ORIGIN}/index.html`);
    const page = await browser.execute(() => ({
      rootChildren: [...document.getElementById("root").children].map((child) => child.className),
      brand: document.querySelector("#root .hvt-nav__name")?.textContent,
      version: document.querySelector("#root .hvt-nav__footer")?.firstChild.textContent,
      ready: performance.getEntriesByName("hvt:app-ready").length,
      stylesheets: document.styleSheets.length,
    }));
    assert.deepEqual(page, {
      rootChildren: ["hvt-shell", "hvt-dialog hvt-dialog--danger", "hvt-toasts"],
      brand: "HARVENTA DESKTOP",
      version: "Versione 1.0.1 · build release",
      ready: 1,
      stylesheets: 1,
    });
  });

  it("refuses an inline script and reports the page's policy", async () => {
    const outcome = await browser.execute(
      () =>
        new Promise((resolve) => {
          document.addEventListener(
            "securitypolicyviolation",
            (event) =>
              resolve({
                ran: window.inlineScriptRan === true,
                directive: event.effectiveDirective,
                policy: event.originalPolicy,
              }),
            { once: true },
          );
          setTimeout(() => resolve({ ran: window.inlineScriptRan === true, directive: null, policy: null }), 2_000);
          const script = document.createElement("script");
          script.textContent = "window.inlineScriptRan = true;";
          document.body.append(script);
        }),
    );
    assert.deepEqual(outcome, { ran: false, directive: "script-src-elem", policy: PAGE_POLICY });
  });

  it("reaches no server: fetch, image and socket to https or loopback addresses are refused", async () => {
    const listener = await connectionCounter();
    try {
      const outcomes = await browser.execute(
        (port) => {
          const loads = (address) =>
            new Promise((resolve) => {
              const image = new Image();
              image.onload = () => resolve("loaded");
              image.onerror = () => resolve("refused");
              image.src = address;
            });
          const connects = (address) =>
            new Promise((resolve) => {
              try {
                const socket = new WebSocket(address);
                socket.onopen = () => resolve("open");
                socket.onerror = () => resolve("refused");
              } catch (error) {
                resolve(error.name);
              }
            });
          const fetches = (address) => fetch(address).then(() => "answered", (error) => error.name);
          return Promise.all([
            fetches(`http://127.0.0.1:${port}/`),
            fetches(`https://localhost:${port}/`),
            loads(`https://localhost:${port}/cover.png`),
            loads(`http://127.0.0.1:${port}/cover.png`),
            connects(`ws://127.0.0.1:${port}/`),
          ]);
        },
        listener.port,
      );
      assert.deepEqual(outcomes, ["TypeError", "TypeError", "refused", "refused", outcomes[4]]);
      assert.ok(["refused", "SecurityError"].includes(outcomes[4]), outcomes[4]);
      assert.equal(listener.connections(), 0);
    } finally {
      await listener.close();
    }
  });

  it("keeps its files, the web view's included, in a data folder only the user may enter", async () => {
    const modeOf = (path) => statSync(path).mode & 0o777;
    assert.equal(modeOf(DATA_FOLDER), 0o700);
    assert.equal(modeOf(join(DATA_FOLDER, "cache")), 0o700);
    assert.ok(existsSync(join(DATA_FOLDER, "cache", "content-filters")));
    assert.deepEqual(readdirSync(process.env.XDG_DATA_HOME), ["com.harventa.desktop"]);
    assert.equal(existsSync(join(process.env.XDG_CACHE_HOME, "com.harventa.desktop")), false);
    const account = join(DATA_FOLDER, "account.bin");
    if (existsSync(account)) assert.equal(modeOf(account), 0o600);
  });

  it("answers get_app_info with the record in its key order", async () => {
    assert.deepEqual(await invokeInPage(browser, "get_app_info"), { resolved: APP_INFO });
  });

  it("keeps the invoke function out of the page's reach: hidden, frozen, not replaceable", async () => {
    const bridge = await browser.execute(() => {
      "use strict";
      const original = window.__HARVENTA__.invoke;
      const attempts = [
        () => {
          window.__HARVENTA__.invoke = () => Promise.resolve("hijacked");
        },
        () => {
          window.__HARVENTA__ = { invoke: () => Promise.resolve("hijacked") };
        },
        () => Object.defineProperty(window, "__HARVENTA__", { value: {} }),
        () => delete window.__HARVENTA__,
      ].map((attempt) => {
        try {
          attempt();
          return "done";
        } catch (error) {
          return error.name;
        }
      });
      const descriptor = Object.getOwnPropertyDescriptor(window, "__HARVENTA__");
      return {
        listed: Object.keys(window).includes("__HARVENTA__"),
        descriptor: [descriptor.enumerable, descriptor.writable, descriptor.configurable],
        frozen: [Object.isFrozen(window.__HARVENTA__), Object.isFrozen(window.__HARVENTA__.invoke)],
        attempts,
        unchanged: window.__HARVENTA__.invoke === original,
      };
    });
    assert.deepEqual(bridge, {
      listed: false,
      descriptor: [false, false, false],
      frozen: [true, true],
      attempts: ["TypeError", "TypeError", "TypeError", "TypeError"],
      unchanged: true,
    });
    assert.deepEqual(await invokeInPage(browser, "get_app_info"), { resolved: APP_INFO });
  });

  for (const command of ["get_everything", "Get_App_Info", "get_app_info "]) {
    it(`refuses the command "${command}" with the shell's own text`, async () => {
      assert.deepEqual(await invokeInPage(browser, command), {
        rejected: `command ${command} is not allowed for window main on this page`,
        type: "string",
      });
    });
  }

  it("refuses arguments nested deeper than 64 levels as a malformed call, naming the nesting", async () => {
    const answer = await browser.execute(() => {
      let args = {};
      for (let level = 0; level < 100; level += 1) args = { a: [args] };
      return window.__HARVENTA__.invoke("get_app_info", args).then(
        (value) => ({ resolved: JSON.stringify(value) }),
        (reason) => ({ rejected: reason, type: typeof reason }),
      );
    });
    assert.deepEqual(answer, { rejected: "malformed command call: nesting deeper than 64 levels", type: "string" });
  });

  it("refuses a call above 1 MiB before reading it, and still answers the next one", async (t) => {
    const residentKiB = () => Number(readFileSync(`/proc/${app.pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]);
    const callWith = (bytes) =>
      browser.execute(
        (size) =>
          window.__HARVENTA__.invoke("get_app_info", { pad: "x".repeat(size) }).then(
            (value) => ({ resolved: JSON.stringify(value) }),
            (reason) => ({ rejected: reason }),
          ),
        bytes,
      );
    // The call object around the argument takes 43 bytes: this one is exactly 1 MiB.
    assert.deepEqual(await callWith(1024 * 1024 - 43), { resolved: APP_INFO });
    assert.deepEqual(await callWith(1024 * 1024 - 42), { rejected: "command call larger than 1048576 bytes" });
    const before = residentKiB();
    const started = Date.now();
    assert.deepEqual(await callWith(10 * 1024 * 1024), { rejected: "command call larger than 1048576 bytes" });
    const tookMs = Date.now() - started;
    assert.deepEqual(await invokeInPage(browser, "get_app_info"), { resolved: APP_INFO });
    await sleep(1_000);
    t.diagnostic(`resident memory ${before} KiB before a refused 10 MiB call, ${residentKiB()} KiB 1 s after; refused in ${tookMs} ms`);
  });

  it("never leaves the app origin and opens no second window", async () => {
    const listener = await connectionCounter();
    try {
      const away = `http://127.0.0.1:${listener.port}/elsewhere`;
      const opened = await browser.execute((address) => window.open(address) === null, away);
      await browser.execute((address) => {
        window.location.href = address;
      }, away);
      await sleep(1_000);
      assert.equal(opened, true);
      assert.equal((await browser.getWindowHandles()).length, 1);
      assert.equal(await browser.getUrl(), `${APP_ORIGIN}/index.html`);
      assert.equal(listener.connections(), 0);
    } finally {
      await listener.close();
    }
  });

  it("opens no connection when a link to an outside address is clicked, in the same tab or a new one", async () => {
    const clicks = {
      pointer: (link) => browser.action("pointer").move({ origin: link }).down().up().perform(),
      webdriver: (link) => link.click(),
      script: (link) => browser.execute((element) => element.click(), link),
    };
    const cases = Object.keys(clicks).flatMap((kind) =>
      ["_self", "_blank"].map((target) => ({ kind, target, scheme: target === "_self" ? "http" : "https" })),
    );
    const listeners = await Promise.all(cases.map(() => connectionCounter()));
    try {
      for (const [i, { kind, target, scheme }] of cases.entries()) {
        const id = await browser.execute(
          (address, target, id) => {
            const link = document.createElement("a");
            link.id = id;
            link.href = address;
            link.target = target;
            link.textContent = "altrove";
            Object.assign(link.style, { position: "fixed", left: "8px", top: "8px", padding: "16px", zIndex: "2147483647" });
            document.body.append(link);
            return id;
          },
          `${scheme}://127.0.0.1:${listeners[i].port}/elsewhere`,
          target,
          `hvt-e2e-link-${i}`,
        );
        const link = await browser.$(`#${id}`);
        await clicks[kind](link);
        await browser.execute((id) => document.getElementById(id).remove(), id);
      }
      await sleep(1_000);
      const opened = cases.map((c, i) => ({ ...c, connections: listeners[i].connections() }));
      assert.deepEqual(opened, cases.map((c) => ({ ...c, connections: 0 })));
      assert.equal((await browser.getWindowHandles()).length, 1);
      assert.equal(await browser.getUrl(), `${APP_ORIGIN}/index.html`);
    } finally {
      await Promise.all(listeners.map((listener) => listener.close()));
    }
  });

  it("can be made smaller down to 960 × 600, not below", async () => {
    await browser.setWindowSize(1000, 700);
    await browser.waitUntil(async () => (await browser.execute(() => window.innerWidth)) === 1000, {
      timeout: 5_000,
    });
    await browser.setWindowSize(640, 480);
    // However slow the resize, it ends at the smallest size.
    let inner;
    await browser
      .waitUntil(
        async () => {
          inner = await browser.execute(() => [window.innerWidth, window.innerHeight]);
          return inner[0] !== 1000 || inner[1] !== 700;
        },
        { timeout: 15_000 },
      )
      .catch(() => {});
    assert.deepEqual(inner, [960, 600]);
  });

  it("ends with exit status 0 when its window closes", async () => {
    await browser.closeWindow().catch(() => {});
    assert.equal(await app.exitStatus(15_000), 0);
  });
});
