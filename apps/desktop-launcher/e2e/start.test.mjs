// The launcher's start beside other launchers, and stops in its first moments.
// One launcher runs on a data folder: a second start on it asks the running one
// to bring its window forward (through the session bus), says so naming that
// process, and ends with status 0 without touching the folder; launchers on
// other data folders run beside it. SIGTERM, SIGINT and SIGHUP end the launcher
// in order from its first moments on: status 0, nothing left behind; also when
// they reach its whole process group, as a terminal sends them, with the web
// view's processes it is starting; one it was started ignoring stays ignored.
// The start's trace tells the first render, then the page at rest.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";
import { connectionCounter, isLive, launchAttached, liveChildrenOf, readProcFile, startDevService, stopSignalsIn, until } from "./harness.mjs";
import { freshHome, hasMappedWindow, IDENTIFIER, launcherWindowsTopFirst, startLauncher } from "./launchers.mjs";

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

  it("brings the running one's window forward, names its process, ends with 0 and touches nothing in the folder", async () => {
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

    // Open to others, and with the temporary file of a write in progress that looks stale from
    // here: its writer's process id names no process (as from another pid namespace).
    const folder = join(home, "data", IDENTIFIER);
    chmodSync(folder, 0o755);
    writeFileSync(join(folder, `settings.json.${spawnSync("true").pid}-0.tmp`), "{");
    // The first one at rest: its folder no longer changes.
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

  it("through a symbolic link to the folder: brings the running one's window forward", async () => {
    const home = freshHome(base, "linked");
    const first = startLauncher(home, { servicePort: service.port });
    launchers.push(first);
    await until("the first launcher's page", () => first.rendered() || first.end(), 60_000);
    assert.ok(first.rendered(), first.stderr());
    symlinkSync(join(home, "data"), join(home, "link"));
    const second = startLauncher(home, { servicePort: service.port, env: { XDG_DATA_HOME: join(home, "link") } });
    launchers.push(second);
    await until("the second start's end", () => second.end() || second.rendered(), 60_000);
    assert.deepEqual(second.end(), { code: 0, signal: null }, second.stderr());
    assert.equal(
      second.stderr(),
      `[harventa] HARVENTA DESKTOP already runs on the data folder ${join(home, "link", IDENTIFIER)} ` +
        `as process ${first.pid}: its window is brought forward\n`,
    );
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
  });
});

/**
 * Sends `signal` to `launcher` (with `group`, to its process group) as soon as `moment()`
 * holds, checked without pause. (A signal
 * sent right after the spawn would reach the dynamic loader, before any code of the program
 * runs; the first thread starts after the program's code catches the stop signals.)
 */
function stopAt(launcher, signal, moment, { group = false } = {}) {
  const deadline = Date.now() + 60_000;
  while (!moment()) {
    if (Date.now() > deadline) throw new Error(`the launcher never reached the moment for ${signal}`);
  }
  process.kill(group ? -launcher.pid : launcher.pid, signal);
}

/** The live WebKit processes that run with `home` in their environment, wherever they are in the process tree. */
function webKitProcessesOf(home) {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry) && readProcFile(`/proc/${entry}/comm`).startsWith("WebKit"))
    .filter((pid) => isLive(pid) && readProcFile(`/proc/${pid}/environ`).includes(home));
}

/** The names of the live children of `pid`. */
const childNames = (pid) => liveChildrenOf(pid).map(({ name }) => name);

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

describe("a stop sent to the launcher's process group as it starts", () => {
  let base;

  before(() => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-group-stop-"));
  });

  after(() => rmSync(base, { recursive: true, force: true }));

  // The web view's processes get the signal too, some before they have told WebKit that they run.
  const moments = [
    ["SIGINT", "as its data folder appears", (launcher, home) => existsSync(join(home, "data", IDENTIFIER))],
    ["SIGINT", "as its network process appears", (launcher) => childNames(launcher.pid).includes("WebKitNetworkPr")],
    ["SIGTERM", "as its network process appears", (launcher) => childNames(launcher.pid).includes("WebKitNetworkPr")],
    ["SIGHUP", "as its web process appears", (launcher) => childNames(launcher.pid).includes("WebKitWebProces")],
    ["SIGTERM", "as its web process appears", (launcher) => childNames(launcher.pid).includes("WebKitWebProces")],
    ["SIGINT", "as its window is mapped", (launcher) => hasMappedWindow(launcher.pid)],
  ];
  for (const [index, [signal, moment, reached]] of moments.entries()) {
    it(`${signal} ${moment}: ends with status 0, leaves no process and an empty temporary folder`, async () => {
      const home = freshHome(base, String(index));
      const launcher = startLauncher(home, { ownGroup: true });
      try {
        stopAt(launcher, signal, () => reached(launcher, home), { group: true });
        const end = await Promise.race([launcher.ended, sleep(60_000).then(() => "still running")]);
        assert.deepEqual(end, { code: 0, signal: null }, launcher.stderr());
        assert.doesNotMatch(launcher.stderr(), /ERROR|CRITICAL/);
        // A web view's process ends once the launcher's connection to it has closed.
        await until("the end of its web view's processes", () => webKitProcessesOf(home).length === 0, 30_000);
        assert.deepEqual(readdirSync(join(home, "tmp")), []);
      } finally {
        await launcher.stop();
        // What a failed run left behind goes before the next start.
        for (const pid of webKitProcessesOf(home)) {
          try {
            process.kill(Number(pid), "SIGKILL");
          } catch {
            // it has ended meanwhile
          }
        }
      }
    });
  }
});

describe("a launcher started with stop signals ignored (nohup, a job of a script)", () => {
  let base;

  before(() => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-ignored-"));
  });

  after(() => rmSync(base, { recursive: true, force: true }));

  it("keeps them ignored: a hang-up and a Ctrl+C leave it running, and SIGTERM ends it with 0", async () => {
    const launcher = startLauncher(freshHome(base, "nohup"), { prefix: ["sh", "-c", 'trap "" HUP INT && exec "$@"', "sh"] });
    try {
      await until("its page", () => launcher.rendered() || launcher.end(), 60_000);
      assert.ok(launcher.rendered(), launcher.stderr());
      const status = readProcFile(`/proc/${launcher.pid}/status`);
      assert.deepEqual(stopSignalsIn(status, "SigIgn"), ["SIGHUP", "SIGINT"], status);
      assert.deepEqual(stopSignalsIn(status, "SigCgt"), ["SIGTERM"], status);
      // Had either been taken for a stop, SIGTERM would be a second one and kill it at once.
      for (const signal of ["SIGHUP", "SIGINT", "SIGTERM"]) process.kill(launcher.pid, signal);
      const end = await Promise.race([launcher.ended, sleep(60_000).then(() => "still running")]);
      assert.deepEqual(end, { code: 0, signal: null }, launcher.stderr());
    } finally {
      await launcher.stop();
    }
  });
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
