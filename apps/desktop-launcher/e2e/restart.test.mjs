// A start on the data folder of a launcher whose window has just closed, on a data folder
// made again while its launcher runs, and on a folder that another launcher holds through a
// read-only view of it. One launcher runs on a folder: the first gives up its name on the
// session bus as its window closes, and a start during its end runs once it has ended; a
// launcher holds its folder again when it is made again, and a start that finds the launcher's
// name taken hands over to that launcher; a launcher that finds its folder made again and held
// by a start that does not hand over gives way to it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, renameSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { connectionCounter, inMountNamespace, until, webProcessesOf } from "./harness.mjs";
import { freshHome, hasMappedWindow, IDENTIFIER, launcherWindowsTopFirst, startLauncher } from "./launchers.mjs";

/** The name on the session bus of the launcher on `folder` (DEVELOPERS.md). */
const busName = (folder) =>
  `${IDENTIFIER}.f${createHash("sha256").update(realpathSync(folder)).digest("hex").slice(0, 16)}`;

/** Whether `name` has an owner on the session bus. */
function hasOwner(name) {
  const asked = spawnSync(
    "dbus-send",
    ["--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
     "org.freedesktop.DBus.NameHasOwner", `string:${name}`],
    { encoding: "utf8" },
  );
  assert.equal(asked.status, 0, asked.stderr);
  return /boolean true/.test(asked.stdout);
}

/** Whether the process `pid` holds an exclusive flock on `file`, as /proc/locks tells. */
function holdsLock(pid, file) {
  const inode = statSync(file, { throwIfNoEntry: false })?.ino;
  if (inode === undefined) return false;
  return readFileSync("/proc/locks", "utf8").split("\n").some((line) => {
    const [, type, , access, holder, id] = line.trim().split(/\s+/);
    return type === "FLOCK" && access === "WRITE" && Number(holder) === pid && id?.endsWith(`:${inode}`);
  });
}

/** Why this process cannot make a mount namespace of its own, or nothing. */
function cannotUnshare() {
  const tried = spawnSync("unshare", ["--map-root-user", "--mount", "true"], { encoding: "utf8" });
  return tried.status === 0 ? undefined : `cannot make a mount namespace here: ${tried.stderr.trim() || tried.error}`;
}

/** The environment of a launcher without a session bus: nothing listens at its address. */
const withoutBus = (base) => ({ DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(base, "no-bus")}` });

/**
 * Launchers of the describe block around it, on a service that answers nothing (their folders
 * at rest), all stopped after it; `held` are processes to kill then.
 */
function withLaunchers(name) {
  const context = { launchers: [], held: [] };
  before(async () => {
    context.base = mkdtempSync(join(tmpdir(), `hvt-e2e-${name}-`));
    context.service = await connectionCounter();
  });
  after(async () => {
    for (const pid of context.held) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    await Promise.all(context.launchers.map((launcher) => launcher.stop()));
    await context.service?.close();
    rmSync(context.base, { recursive: true, force: true });
  });
  context.start = (home, options = {}) => {
    const launcher = startLauncher(home, { servicePort: context.service.port, ...options });
    context.launchers.push(launcher);
    return launcher;
  };
  context.startShown = async (home, options) => {
    const launcher = context.start(home, options);
    await until("a launcher's page", () => launcher.rendered() || launcher.end(), 60_000);
    assert.ok(launcher.rendered(), launcher.stderr());
    return launcher;
  };
  return context;
}

describe("a start during the first launcher's end", () => {
  const context = withLaunchers("restart");

  // The first's end waits up to 2 s for a web process that does not end.
  const moments = [
    { moment: "at once", holdWebProcess: false, reached: async () => {} },
    {
      moment: "once its window is gone, its web process held",
      holdWebProcess: true,
      reached: (first) => until("the first's window gone", () => !launcherWindowsTopFirst().includes(first.pid)),
    },
    {
      moment: "once its name has left the bus, its web process held",
      holdWebProcess: true,
      reached: (first, name) => until("the first's name gone from the bus", () => !hasOwner(name)),
    },
  ];
  for (const [index, { moment, holdWebProcess, reached }] of moments.entries()) {
    it(`${moment}: the second start runs, with a window, once the first has ended`, async () => {
      const home = freshHome(context.base, `moment-${index}`);
      const first = await context.startShown(home);
      const name = busName(join(home, "data", IDENTIFIER));
      if (holdWebProcess) {
        const web = await webProcessesOf(first.pid);
        assert.notDeepEqual(web, [], "the first's web process");
        for (const pid of web) process.kill(pid, "SIGSTOP");
        context.held.push(...web);
      }
      // Closes its window, as its close button does.
      process.kill(first.pid, "SIGTERM");
      await reached(first, name);
      const second = context.start(home);
      await until("the second launcher's page", () => second.rendered() || second.end(), 60_000);
      assert.ok(second.rendered(), `the second start ended: ${second.stderr()}`);
      await until("the first launcher's end", () => first.end(), 60_000);
      assert.deepEqual(first.end(), { code: 0, signal: null }, first.stderr());
      assert.deepEqual(launcherWindowsTopFirst(), [second.pid]);
      assert.deepEqual(await second.stop(), { code: 0, signal: null });
    });
  }
});

describe("a data folder made again while its launcher runs", () => {
  const context = withLaunchers("again");

  const handedOver = (second, folder, first) => {
    assert.deepEqual(second.end(), { code: 0, signal: null }, second.stderr());
    assert.equal(
      second.stderr(),
      `[harventa] HARVENTA DESKTOP already runs on the data folder ${folder} as process ${first.pid}: ` +
        "its window is brought forward\n",
    );
    assert.equal(first.end(), undefined, "the first launcher ended");
    assert.deepEqual(launcherWindowsTopFirst(), [first.pid]);
  };

  it("the launcher holds the new folder: a second start hands over to it", async () => {
    const home = freshHome(context.base, "made-again");
    const first = await context.startShown(home);
    const folder = join(home, "data", IDENTIFIER);
    // Gone at once, though the web view may still write into it.
    renameSync(folder, join(home, "removed"));
    mkdirSync(folder, { mode: 0o700 });
    await until("the first launcher holding the new folder", () => holdsLock(first.pid, join(folder, ".lock")));
    const second = context.start(home);
    await until("the second start's end", () => second.end() || second.rendered(), 60_000);
    handedOver(second, folder, first);
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
  });

  it("another folder at its path (a mount namespace): a start there hands over to the launcher that has its name", async (t) => {
    const refused = cannotUnshare();
    if (refused) return t.skip(refused);
    const home = freshHome(context.base, "mounted");
    const first = await context.startShown(home);
    const data = join(home, "data");
    const other = join(home, "other");
    mkdirSync(join(other, IDENTIFIER), { recursive: true, mode: 0o700 });
    const second = context.start(home, { prefix: inMountNamespace(`mount --bind ${other} ${data}`) });
    await until("the second start's end", () => second.end() || second.rendered(), 60_000);
    handedOver(second, join(data, IDENTIFIER), first);
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
  });

  /**
   * Removes the folder of `first` and starts a second launcher, which makes it again; `first`
   * (stopped meanwhile) sees the new folder only once the second holds it.
   */
  const takenFirstBySecond = async (home, first, options) => {
    const folder = join(home, "data", IDENTIFIER);
    process.kill(first.pid, "SIGSTOP");
    try {
      renameSync(folder, join(home, "removed"));
      const second = context.start(home, options);
      await until("the second start holding the new folder", () => holdsLock(second.pid, join(folder, ".lock")) || second.end(), 60_000);
      return second;
    } finally {
      process.kill(first.pid, "SIGCONT");
    }
  };

  it("taken first by a second start: that one hands over, and the launcher holds the new folder", async () => {
    const home = freshHome(context.base, "taken-first");
    const first = await context.startShown(home);
    const folder = join(home, "data", IDENTIFIER);
    const second = await takenFirstBySecond(home, first);
    await until("the second start's end", () => second.end() || second.rendered(), 60_000);
    handedOver(second, folder, first);
    await until("the first launcher holding the new folder", () => holdsLock(first.pid, join(folder, ".lock")));
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
  });

  it("taken first by a second start, without a session bus: the launcher gives way to it", async () => {
    const home = freshHome(context.base, "taken-first-without-bus");
    const env = withoutBus(context.base);
    const first = await context.startShown(home, { env });
    const folder = join(home, "data", IDENTIFIER);
    const second = await takenFirstBySecond(home, first, { env });
    await until("the first launcher's end", () => first.end() || second.end(), 60_000);
    assert.deepEqual(first.end(), { code: 0, signal: null }, `${first.stderr()}${second.stderr()}`);
    assert.deepEqual(
      first.stderr().split("\n").filter((line) => line.includes("gives way")),
      [`[harventa] HARVENTA DESKTOP gives way to process ${second.pid}, which holds its data folder made again at ${folder}: its window closes`],
    );
    await until("the second launcher's page", () => second.rendered() || second.end(), 60_000);
    assert.ok(second.rendered(), second.stderr());
    await until("the second launcher's window", () => hasMappedWindow(second.pid));
    assert.deepEqual(launcherWindowsTopFirst(), [second.pid]);
    assert.ok(holdsLock(second.pid, join(folder, ".lock")));
    assert.deepEqual(await second.stop(), { code: 0, signal: null });
  });
});

describe("one data folder through a read-only view and a writable one, without a session bus", () => {
  const context = withLaunchers("views");

  for (const readOnlyFirst of [true, false]) {
    const order = readOnlyFirst ? "read-only, then writable" : "writable, then read-only";
    it(`${order}: the second start ends naming the first, which runs on`, async (t) => {
      const refused = cannotUnshare();
      if (refused) return t.skip(refused);
      const home = freshHome(context.base, readOnlyFirst ? "read-only-first" : "writable-first");
      const data = join(home, "data");
      const folder = join(data, IDENTIFIER);
      mkdirSync(folder, { mode: 0o700 });
      const env = withoutBus(context.base);
      const readOnly = { env, prefix: inMountNamespace(`mount --bind ${data} ${data} && mount -o remount,bind,ro ${data}`) };
      const writable = { env };
      const first = await context.startShown(home, readOnlyFirst ? readOnly : writable);
      const second = context.start(home, readOnlyFirst ? writable : readOnly);
      await until("the second start's end", () => second.end() || second.rendered(), 60_000);
      assert.deepEqual(second.end(), { code: 0, signal: null }, second.stderr());
      assert.match(
        second.stderr(),
        new RegExp(
          `^\\[harventa\\] HARVENTA DESKTOP already runs on the data folder ${folder} as process ${first.pid}; ` +
            "its window cannot be brought forward: no session bus: [^\\n]*\\n$",
        ),
      );
      assert.equal(first.end(), undefined, "the first launcher ended");
      assert.ok(hasMappedWindow(first.pid), "the first launcher's window");
      assert.deepEqual(launcherWindowsTopFirst(), [first.pid]);
      assert.deepEqual(await first.stop(), { code: 0, signal: null });
    });
  }
});
