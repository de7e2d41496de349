// The launcher's start beside other launchers, and stops in its first moments.
// One launcher runs on a data folder: a second start on it asks the running one
// to bring its window forward (through the session bus), says so naming that
// process, and ends with status 0 without touching the folder; launchers on
// other data folders run beside it. SIGTERM, SIGINT and SIGHUP end the launcher
// in order from its first moments on: status 0, nothing left behind. The start's
// trace tells the first render, then the page at rest.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";
import { connectionCounter, launchAttached, launcherBinary, startDevService, until } from "./harness.mjs";

const IDENTIFIER = "com.harventa.desktop";

/**
 * The launcher with its data folder (and temporary folder) in `home`; it tells its first render.
 * With `servicePort`, its service is there.
 */
function startLauncher(home, { servicePort } = {}) {
  const args = servicePort === undefined ? [] : ["--service-port", String(servicePort)];
  const child = spawn(launcherBinary, ["--trace-startup", ...args], {
    env: { ...process.env, XDG_DATA_HOME: join(home, "data"), TMPDIR: join(home, "tmp") },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  let end;
  const ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve((end = { code, signal }))));
  return {
    pid: child.pid,
    stderr: () => stderr,
    /** `{ code, signal }` once it has ended. */
    end: () => end,
    ended,
    rendered: () => stderr.includes("first render"),
    async stop() {
      if (end === undefined) child.kill("SIGTERM");
      return ended;
    },
  };
}

/** A home with an empty data folder and temporary folder. */
function freshHome(base, name) {
  const home = join(base, name);
  for (const folder of ["data", "tmp"]) mkdirSync(join(home, folder), { recursive: true, mode: 0o700 });
  return home;
}

/** The pids of the programs whose windows are titled HARVENTA DESKTOP, the top-most first. */
function launcherWindowsTopFirst() {
  // xwininfo lists the root's children from the top of the stack down.
  const tree = spawnSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  assert.equal(tree.status, 0, tree.stderr);
  return [...tree.stdout.matchAll(/^\s*(0x[0-9a-f]+) "HARVENTA DESKTOP"/gm)].map(([, window]) => {
    const property = spawnSync("xprop", ["-id", window, "_NET_WM_PID"], { encoding: "utf8" }).stdout;
    return Number(property.match(/= (\d+)/)?.[1]);
  });
}

/** Every entry under `folder` with its kind, mode, size and change time, one a line. */
function snapshot(folder) {
  const lines = [];
  const walk = (path, name) => {
    const info = statSync(join(path, name), { bigint: true, throwIfNoEntry: false });
    if (info === undefined) return lines.push(`${name} gone`);
    lines.push(`${name} ${info.mode.toString(8)} ${info.size} ${info.mtimeNs} ${info.ctimeNs}`);
    if (info.isDirectory()) for (const entry of readdirSync(join(path, name)).sort()) walk(path, join(name, entry));
  };
  walk(folder, ".");
  return lines.join("\n");
}

describe("a second start on the data folder of a running launcher", () => {
  let base;
  let service;
  const launchers = [];

  before(async () => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-start-"));
    // A service that answers nothing: the catalog stays as it is, and the folder at rest.
    service = await connectionCounter();
  });

  after(async () => {
    await Promise.all(launchers.map((launcher) => launcher.stop()));
    await service?.close();
    rmSync(base, { recursive: true, force: true });
  });

  it("brings the running one's window forward, names its process, ends with 0 and touches nothing", async () => {
    const home = freshHome(base, "one");
    const first = startLauncher(home, { servicePort: service.port });
    launchers.push(first);
    await until("the first launcher's page", () => first.rendered() || first.end(), 60_000);
    assert.ok(first.rendered(), first.stderr());
    // Another data folder: a launcher of its own, whose window opens on top.
    const beside = startLauncher(freshHome(base, "two"), { servicePort: service.port });
    launchers.push(beside);
    await until("the page of the launcher beside it", () => beside.rendered() || beside.end(), 60_000);
    assert.ok(beside.rendered(), beside.stderr());
    assert.deepEqual(launcherWindowsTopFirst(), [beside.pid, first.pid]);

    // The first one at rest: its folder no longer changes.
    const folder = join(home, "data", IDENTIFIER);
    const resting = await until("the first launcher at rest", async () => {
      const earlier = snapshot(folder);
      await sleep(2_000);
      return snapshot(folder) === earlier ? earlier : undefined;
    }, 60_000);
    const second = startLauncher(home, { servicePort: service.port });
    launchers.push(second);
    await until("the second start's end", () => second.end() || second.rendered(), 60_000);
    assert.deepEqual(second.end(), { code: 0, signal: null }, second.stderr());
    assert.equal(
      second.stderr(),
      `[harventa] HARVENTA DESKTOP already runs on the data folder ${folder} as process ${first.pid}: ` +
        "its window is brought forward\n",
    );
    assert.deepEqual(launcherWindowsTopFirst(), [first.pid, beside.pid]);
    assert.equal(snapshot(folder), resting, "the second start changed the data folder");
    assert.deepEqual(readdirSync(join(home, "tmp")), []);
    assert.equal(first.end(), undefined, "the first launcher ended");
    assert.equal(beside.end(), undefined, "the launcher beside it ended");
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
  });
});

/**
 * Sends `signal` to `launcher` as soon as `moment()` holds, checked without pause. (A signal
 * sent right after the spawn would reach the dynamic loader, before any code of the program
 * runs; the first thread starts after the program's code catches the stop signals.)
 */
function stopAt(launcher, signal, moment) {
  const deadline = Date.now() + 60_000;
  while (!moment()) {
    if (Date.now() > deadline) throw new Error(`the launcher never reached the moment for ${signal}`);
  }
  process.kill(launcher.pid, signal);
}

describe("a stop in the launcher's first moments", () => {
  let base;

  before(() => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-stop-"));
  });

  after(() => rmSync(base, { recursive: true, force: true }));

  const threads = (pid) => {
    try {
      return readdirSync(`/proc/${pid}/task`).length;
    } catch {
      return 0;
    }
  };
  const moments = [
    ["SIGTERM", "as it starts its first thread", (launcher) => threads(launcher.pid) > 1],
    ["SIGINT", "as its data folder appears", (launcher, home) => existsSync(join(home, "data", IDENTIFIER))],
    ["SIGHUP", "as its cache folder appears", (launcher, home) => existsSync(join(home, "data", IDENTIFIER, "cache"))],
  ];
  for (const [signal, moment, reached] of moments) {
    it(`${signal} ${moment}: ends with status 0, its temporary folder empty`, async () => {
      const home = freshHome(base, signal);
      const launcher = startLauncher(home);
      try {
        stopAt(launcher, signal, () => reached(launcher, home));
        const end = await Promise.race([launcher.ended, sleep(60_000).then(() => "still running")]);
        assert.deepEqual(end, { code: 0, signal: null }, launcher.stderr());
        assert.ok(!launcher.rendered(), "it went on to show the page");
        assert.deepEqual(readdirSync(join(home, "tmp")), []);
      } finally {
        await launcher.stop();
      }
    });
  }
});

describe("the start's trace", () => {
  let service;

  before(async () => {
    service = await startDevService();
  });

  after(async () => {
    await service?.stop();
  });

  it("tells the first render, then the page at rest: its first screen shown, nothing loading", async () => {
    const app = await launchAttached({ args: ["--trace-startup", "--service-port", String(service.port)] });
    try {
      await until("the page at rest", () => app.stderr().includes("page settled"), 60_000);
      const marks = [...app.stderr().matchAll(/^\[harventa\] (first render|page settled) (\d+) ms after process start$/gm)];
      assert.deepEqual(marks.map(([, mark]) => mark), ["first render", "page settled"], app.stderr());
      assert.ok(Number(marks[0][2]) <= Number(marks[1][2]), app.stderr());
      const browser = await app.session();
      const shown = await browser.execute(() => ({
        heading: document.querySelector("#hvt-main h1")?.textContent,
        loading: document.querySelectorAll('[aria-busy="true"]').length,
        imagesInViewLoading: Array.from(document.images).filter((image) => {
          const box = image.getBoundingClientRect();
          const inView = box.bottom > 0 && box.right > 0 && box.top < innerHeight && box.left < innerWidth;
          return inView && !image.complete;
        }).length,
      }));
      assert.deepEqual(shown, { heading: "Home", loading: 0, imagesInViewLoading: 0 });
    } finally {
      await app.end();
    }
  });
});
