// The launcher on a data folder that cannot be written: read-only (a read-only
// bind mount of an earlier run's folder) or full (a small full tmpfs). It
// starts whenever it can show the page behind its network lock, and otherwise
// stops naming each folder it tried and why. Each start runs in a mount
// namespace of its own.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, statSync, watch } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { commandRecord, inMountNamespace, launchAttached, launcherBinary, startDevService, until, useFreshHome } from "./harness.mjs";

const IDENTIFIER = "com.harventa.desktop";

// How `unshare` gives the launcher a mount namespace of its own: inside a user namespace
// that maps this user to root, which needs no privilege, else a mount namespace alone.
const NAMESPACES = [["--map-root-user", "--mount"], ["--mount"]];
let namespace = NAMESPACES[0];

/** Why this process cannot mount file systems in a namespace of its own, or nothing. */
function cannotMount(folder) {
  const reasons = [];
  for (const options of NAMESPACES) {
    const tried = spawnSync("unshare", [...options, "--", "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder], {
      encoding: "utf8",
    });
    if (tried.status === 0) {
      namespace = options;
      return undefined;
    }
    reasons.push(`unshare ${options.join(" ")}: ${tried.stderr.trim() || tried.error}`);
  }
  return `cannot mount here: ${reasons.join("; ")}`;
}

/**
 * Runs `mounts` (shell commands) in a new mount namespace, then the launcher there with its
 * user folders in `base`: `{ rendered: true }` once it has shown the page (then it is stopped),
 * or its exit status; with what it wrote to its standard error. `started` is given the process.
 * With `ownGroup`, the launcher leads a process group of its own, with the processes it starts.
 * In a user namespace, the launcher runs as the user it is outside, whom the session bus knows.
 */
async function start(base, mounts = "true", { started, ownGroup = false } = {}) {
  const prefix = namespace.includes("--map-root-user")
    ? inMountNamespace(mounts)
    : ["unshare", ...namespace, "--", "sh", "-c", `${mounts} && exec "$@"`, "sh"];
  const [program, ...args] = [...prefix, launcherBinary, "--trace-startup"];
  const child = spawn(program, args, {
    env: {
      ...process.env,
      XDG_DATA_HOME: join(base, "data"),
      XDG_RUNTIME_DIR: join(base, "runtime"),
      TMPDIR: join(base, "tmp"),
    },
    stdio: ["ignore", "ignore", "pipe"],
    detached: ownGroup,
  });
  started?.(child);
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  let status;
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve((status = code ?? signal))));
  await until("the first render or the exit", () => stderr.includes("first render") || status !== undefined, 60_000);
  if (status !== undefined) return { status, stderr };
  child.kill("SIGTERM");
  await exited;
  return { rendered: true, stderr };
}

/**
 * Shell commands that put a full file system (a small tmpfs filled to the last block, in
 * `folder`) in place of the data folder of `base`, with the launcher's folder made in it.
 */
function fullDataFolder(base, folder) {
  mkdirSync(folder, { mode: 0o700 });
  return [
    `mount -t tmpfs -o size=256k,mode=700 tmpfs ${folder}`,
    `mkdir -m 700 ${folder}/${IDENTIFIER}`,
    `{ dd if=/dev/zero of=${folder}/filler bs=4k 2>/dev/null || true; }`,
    `mount --bind ${folder} ${join(base, "data")}`,
  ];
}

describe("a data folder that cannot be written", () => {
  let base;
  let skip;

  before(() => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-folders-"));
    for (const folder of ["data", "runtime", "tmp"]) mkdirSync(join(base, folder), { mode: 0o700 });
    skip = cannotMount(join(base, "tmp"));
  });

  after(() => rmSync(base, { recursive: true, force: true }));

  it("read-only after an earlier run: shows the page with the lock that run compiled", async (t) => {
    if (skip) return t.skip(skip);
    const first = await start(base);
    assert.ok(first.rendered, first.stderr);
    const data = join(base, "data");
    const again = await start(base, `mount --bind ${data} ${data} && mount -o remount,bind,ro ${data}`);
    assert.ok(again.rendered, again.stderr);
    assert.doesNotMatch(again.stderr, /network lock/);
  });

  it("read-only and open to others after an earlier run: shows the page, the folder left as it is", async (t) => {
    if (skip) return t.skip(skip);
    const data = join(base, "data");
    const folder = join(data, IDENTIFIER);
    const first = await start(base);
    assert.ok(first.rendered, first.stderr);
    chmodSync(folder, 0o755);
    try {
      const again = await start(base, `mount --bind ${data} ${data} && mount -o remount,bind,ro ${data}`);
      assert.ok(again.rendered, again.stderr);
      const warnings = again.stderr.split("\n").filter((line) => line.includes("warning"));
      assert.deepEqual(warnings, [
        "[harventa] warning: the application data folder cannot be made private and is only read: " +
          `${folder}: Read-only file system`,
        "[harventa] warning: the data folder cannot be written in this run, the sign-in is kept as stored: " +
          `${folder}: Read-only file system`,
      ]);
      assert.equal(statSync(folder).mode & 0o777, 0o755);
    } finally {
      chmodSync(folder, 0o700);
    }
  });

  it("full: shows the page with the lock compiled in the runtime folder", async (t) => {
    if (skip) return t.skip(skip);
    const runtime = join(base, "runtime", IDENTIFIER, "content-filters");
    rmSync(join(base, "runtime", IDENTIFIER), { recursive: true, force: true });
    const started = await start(base, fullDataFolder(base, join(base, "full")).join(" && "));
    assert.ok(started.rendered, started.stderr);
    assert.match(
      started.stderr,
      new RegExp(`network lock is kept in ${runtime} \\(${join(base, "data", IDENTIFIER, "cache")}.*: No space left on device\\)`),
    );
    assert.equal(readdirSync(runtime).filter((name) => name.startsWith("ContentRuleList-network-lock-")).length, 1);
  });

  it("full, without a runtime folder: shows the page with the lock in a temporary folder, removed at the end", async (t) => {
    if (skip) return t.skip(skip);
    const runtime = join(base, "runtime");
    rmSync(join(runtime, IDENTIFIER), { recursive: true, force: true });
    const mounts = [
      ...fullDataFolder(base, join(base, "full-again")),
      `mount --bind ${runtime} ${runtime}`,
      `mount -o remount,bind,ro ${runtime}`,
    ];
    const started = await start(base, mounts.join(" && "));
    assert.ok(started.rendered, started.stderr);
    assert.match(started.stderr, new RegExp(`network lock is kept in ${join(base, "tmp")}/harventa-`));
    assert.deepEqual(readdirSync(join(base, "tmp")), [], "the temporary folder is left behind");
  });

  // Its process group: the web view's processes it is starting get the signal too.
  for (const [signal, whom, group] of [["SIGTERM", "the launcher", false], ["SIGINT", "its process group", true]]) {
    it(`${signal} to ${whom} as the temporary folder of its lock appears: ends in order and removes the folder`, async (t) => {
      if (skip) return t.skip(skip);
      const runtime = join(base, "runtime");
      const temporary = join(base, "tmp");
      rmSync(join(runtime, IDENTIFIER), { recursive: true, force: true });
      const mounts = [
        "ulimit -c 0",
        ...fullDataFolder(base, join(base, `full-stopped-${signal}`)),
        `mount --bind ${runtime} ${runtime}`,
        `mount -o remount,bind,ro ${runtime}`,
      ];
      let watcher;
      let sent = false;
      const stopped = await start(base, mounts.join(" && "), {
        ownGroup: group,
        started: (child) => {
          watcher = watch(temporary, (event, name) => {
            if (sent || !name?.startsWith("harventa-")) return;
            sent = true;
            process.kill(group ? -child.pid : child.pid, signal);
          });
        },
      });
      watcher.close();
      assert.equal(stopped.status, 0, stopped.stderr);
      assert.doesNotMatch(stopped.stderr, /ERROR|CRITICAL/);
      assert.deepEqual(readdirSync(temporary), [], "the temporary folder is left behind");
    });
  }

  it("stops, naming each folder and its cause, when none can be written", async (t) => {
    if (skip) return t.skip(skip);
    const locked = join(base, "locked");
    mkdirSync(locked, { mode: 0o700 });
    const folders = [`data/${IDENTIFIER}`, "runtime", "tmp"].map((folder) => join(locked, folder));
    const readOnly = [
      `mount -t tmpfs -o size=1m,mode=700 tmpfs ${locked}`,
      `mkdir -p -m 700 ${folders.join(" ")}`,
      `mount -o remount,bind,ro ${locked}`,
    ].join(" && ");
    const stopped = await start(locked, readOnly);
    assert.equal(stopped.status, 101, stopped.stderr);
    const message = stopped.stderr.split("\n").find((line) => line.startsWith("error while running"));
    assert.match(
      message,
      new RegExp(
        "^error while running HARVENTA DESKTOP: the network lock cannot be compiled: " +
          `${folders[0]}/cache: Read-only file system; ` +
          `${folders[1]}/${IDENTIFIER}: Read-only file system; ` +
          `.*${folders[2]}/harventa-.*Read-only file system$`,
      ),
    );
  });
});

describe("the sign-in across a data folder that cannot be written for a while", () => {
  let service;
  let home;
  let data;

  before(async () => {
    service = await startDevService();
    home = await useFreshHome();
    data = join(home.path, "data");
  });

  after(async () => {
    await home?.restore();
    await service?.stop();
  });

  /**
   * The launcher on the dev service under WebDriver, in a mount namespace of its own where the
   * shell commands `mounts` ran first; it runs as the user it is outside, whom the keyring knows.
   */
  const startAttached = (mounts = "true") =>
    launchAttached({ args: ["--service-port", String(service.port)], prefix: inMountNamespace(mounts) });

  /** Runs `steps` with a WebDriver session on a launcher started as startAttached does. */
  const withLauncher = async (steps, mounts) => {
    const app = await startAttached(mounts);
    try {
      return await steps(await app.session(), app);
    } finally {
      await app.end();
    }
  };

  /** A start that takes the library, which needs a fresh access token: the session it ends in. */
  const sessionAfterLibrary = () =>
    withLauncher(async (browser) => {
      await commandRecord(browser, "get_library");
      return (await commandRecord(browser, "get_session")).state;
    });

  /** Signs in unless a start that takes the library is signed in already. */
  const signIn = () =>
    withLauncher(async (browser) => {
      await commandRecord(browser, "get_library");
      if ((await commandRecord(browser, "get_session")).state === "signed_in") return;
      assert.equal((await commandRecord(browser, "sign_in")).state, "signed_in");
    });

  // Each start refreshes the session: one that spent the stored refresh token without saving its
  // successor would leave the next start with a token that the service has retired.
  const unwritable = [
    {
      name: "read-only",
      mounts: () => `mount --bind ${data} ${data} && mount -o remount,bind,ro ${data}`,
      cause: "Read-only file system",
    },
    {
      name: "full",
      mounts: () => {
        const full = join(home.path, "full");
        mkdirSync(full, { recursive: true, mode: 0o700 });
        return [
          `mount -t tmpfs -o size=256k,mode=700 tmpfs ${full}`,
          `mkdir -m 700 ${full}/${IDENTIFIER}`,
          `cp -p ${data}/${IDENTIFIER}/account.bin ${full}/${IDENTIFIER}/`,
          `{ dd if=/dev/zero of=${full}/filler bs=4k 2>/dev/null || true; }`,
          `mount --bind ${full} ${data}`,
        ].join(" && ");
      },
      cause: "No space left on device",
    },
  ];
  for (const { name, mounts, cause } of unwritable) {
    it(`a start on a ${name} data folder leaves the next start signed in`, async () => {
      await signIn();
      const stderr = await withLauncher(async (browser, app) => {
        await commandRecord(browser, "get_library");
        assert.equal((await commandRecord(browser, "get_session")).state, "signed_in");
        return app.stderr();
      }, mounts());
      assert.equal(await sessionAfterLibrary(), "signed_in", "the next start");
      assert.match(
        stderr,
        new RegExp(
          "^\\[harventa\\] warning: the data folder cannot be written in this run, the sign-in is kept as stored: " +
            `${join(data, IDENTIFIER)}: ${cause}$`,
          "m",
        ),
      );
    });
  }

  it("writes the account file again when the data folder is removed while it runs", async () => {
    await signIn();
    const account = join(data, IDENTIFIER, "account.bin");
    await withLauncher(async (browser) => {
      // The start's refresh is done: no other one writes the file while the token lasts.
      await commandRecord(browser, "get_library");
      assert.ok(existsSync(account));
      // Gone at once, though the web view may still write into it.
      renameSync(join(data, IDENTIFIER), join(home.path, "removed"));
      assert.equal((await commandRecord(browser, "get_session")).state, "signed_in");
      assert.ok(existsSync(account), "the account file is not written again");
    });
    assert.equal(await sessionAfterLibrary(), "signed_in");
  });
});
