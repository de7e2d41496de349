// scripts/run-launcher (make run) starts a display with a VNC server, a session
// bus, a Secret Service, the dev service and the launcher with its web view
// processes: a signal to the script, or a hang-up of make alone, must leave none
// of them behind; a Ctrl+C at make's terminal is a clean end; only the run's
// processes have the key to its display; a second run of the same folder is
// refused. Driven through
// WebDriver on a machine with no browser, the run signs in through the address
// it prints, keeps the session over a restart and installs into its own folder.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, stat, symlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { remote } from "webdriverio";
import { commandRecord, freePort, unlessEndedFirst, until } from "./harness.mjs";

const buildDir = process.env.HVT_BUILD_DIR;
const repository = new URL("../../../", import.meta.url).pathname;
const runLauncher = join(repository, "scripts/run-launcher");

/** Processes whose environment carries the tag: their pids and command names. */
async function taggedProcesses(tag) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environment = await readFile(`/proc/${entry}/environ`, "latin1");
      if (!environment.split("\0").includes(tag)) continue;
      found.push({ pid: Number(entry), name: (await readFile(`/proc/${entry}/comm`, "utf8")).trim() });
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

/** Processes whose environment carries the tag, by command name. */
async function tagged(tag) {
  return (await taggedProcesses(tag)).map((process) => process.name);
}

/** Kills whatever a failed test left of a run. */
async function killTagged(tag) {
  for (const { pid } of await taggedProcesses(tag)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // ended meanwhile
    }
  }
}

/**
 * The environment of a run in `runDir` with nothing around it: the script starts its own
 * display, bus and keyring, in a runtime folder of its own (runs side by side would share
 * the keyring's socket). Every process of the run carries `tag`.
 */
function isolatedRun(runDir) {
  const id = randomUUID();
  const env = { ...process.env, HARVENTA_RUN_DIR: runDir, HARVENTA_RUN_SMALL_PACKAGES: "1", HVT_RUN_TEST: id };
  for (const name of ["DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"]) delete env[name];
  // make run is started by hand here, not as a step of make test.
  for (const name of ["MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES"]) delete env[name];
  return { env, tag: `HVT_RUN_TEST=${id}` };
}

/** Starts `command` and collects its output. */
function started(command, args, options) {
  const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
  const run = { child, output: "" };
  child.stdout.on("data", (chunk) => (run.output += chunk));
  child.stderr.on("data", (chunk) => (run.output += chunk));
  run.ended = new Promise((resolve) => child.once("exit", (code, by) => resolve({ code, by })));
  return run;
}

/** Starts `command` on a terminal of its own (script), as typed at a shell prompt. */
function onTerminal(command, options) {
  return started("script", ["--quiet", "--return", "--command", command, "/dev/null"], {
    ...options,
    stdio: ["pipe", "pipe", "pipe"],
  });
}

/** How the process ended, or a failure when it is still running after `seconds`. */
function endedWithin(run, seconds, what) {
  return Promise.race([
    run.ended,
    sleep(seconds * 1000, undefined, { ref: false }).then(() => assert.fail(`${what} still runs after ${seconds} s:\n${run.output}`)),
  ]);
}

/** Waits until the run's web view runs; gives the names of the run's processes. */
async function untilWebView(run, tag) {
  const deadline = Date.now() + 60_000;
  for (;;) {
    const running = await tagged(tag);
    if (running.includes("WebKitWebProces")) return running;
    assert.ok(Date.now() < deadline, `the launcher's web view did not start:\n${run.output}`);
    assert.equal(run.child.exitCode, null, `the run ended early:\n${run.output}`);
    await sleep(100);
  }
}

/** The lines of a run's output that are not the script's own. */
function othersLines(output) {
  return output.split("\n").filter((line) => line && !/^(run: | {5}\S)/.test(line));
}

const SERVICES = ["Xvfb", "x11vnc", "dbus-daemon", "gnome-keyring-d", "harventa-dev-se", "harventa-deskto"];

async function runAndStop(signal) {
  const runDir = await mkdtemp(join(tmpdir(), "hvt-run-test-"));
  const { env, tag } = isolatedRun(runDir);
  const run = started(runLauncher, [buildDir], { env });
  try {
    const running = await untilWebView(run, tag);
    for (const name of SERVICES) assert.ok(running.includes(name), `${name} is not among ${running}`);
    run.child.kill(signal);
    const end = await run.ended;
    assert.deepEqual(await tagged(tag), [], `left running after ${signal}`);
    assert.match(run.output, /^run: stopping$/m);
    assert.match(run.output, /^ {5}viewer at vnc:\/\/127\.0\.0\.1:\d+ \(display :\d+; password \S{8}, kept in /m);
    assert.match(run.output, /^ {5}from another machine: ssh -L (\d+):127\.0\.0\.1:\1 \S+@\S+, then vnc:/m);
    assert.deepEqual(othersLines(run.output), [], "only the script's own lines");
    return end;
  } finally {
    if (run.child.exitCode === null) run.child.kill("SIGKILL");
    await killTagged(tag);
    await rm(runDir, { recursive: true, force: true });
  }
}

/**
 * A loopback build in `folder` with the real dev service and, as its launcher, the shell
 * script `launcher`: a launcher that does not end when asked.
 */
async function buildWithLauncher(folder, launcher) {
  const service = "libs/harventa-cloud/test-service/harventa-dev-service";
  const program = join(folder, "apps/desktop-launcher/harventa-desktop");
  await mkdir(join(folder, "apps/desktop-launcher"), { recursive: true });
  await mkdir(join(folder, service, ".."), { recursive: true });
  await symlink(join(buildDir, service), join(folder, service));
  await writeFile(program, `#!/bin/sh\n${launcher}`);
  await chmod(program, 0o755);
  await writeFile(join(folder, "CMakeCache.txt"), "HARVENTA_LOOPBACK_SERVICE:BOOL=ON\nHARVENTA_LOOPBACK_PORT:STRING=0\n");
}

/** The pid of a launcher stand-in that has said "ready PID" in the run's log. */
function untilLauncherReady(run, runDir) {
  return until("the launcher stand-in", async () => {
    assert.equal(run.child.exitCode, null, `the run ended early:\n${run.output}`);
    const log = await readFile(join(runDir, "logs/launcher.log"), "utf8").catch(() => "");
    return Number(log.match(/^ready (\d+)$/m)?.[1]);
  }, 120_000).catch((error) => assert.fail(`${error.message}:\n${run.output}`));
}

/** Whether process `pid` is stopped (state T). */
async function isStopped(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).startsWith("T");
}

/**
 * The sockets that the run in `runDir` made in /tmp for its own display and bus, while they
 * run. (Its Xvfb, started with -displayfd, takes no lock file.)
 */
async function socketsInTmp(runDir) {
  const number = (await readFile(join(runDir, "logs/display"), "utf8")).trim();
  const busAddress = await readFile(join(runDir, "logs/bus-address"), "utf8");
  const sockets = [`/tmp/.X11-unix/X${number}`, busAddress.match(/^unix:path=([^,\n]+)/)?.[1]];
  for (const socket of sockets) assert.ok(socket && (await exists(socket)), `${socket} is not there (${busAddress})`);
  return sockets;
}

/** Of `sockets`, those still in /tmp with nothing listening on them (another server may take the display's number). */
async function abandoned(sockets) {
  const listened = new Set((await readFile("/proc/net/unix", "utf8")).split("\n").map((line) => line.trim().split(/\s+/)[7]));
  const left = [];
  for (const socket of sockets) if (!listened.has(socket) && (await exists(socket))) left.push(socket);
  return left;
}

async function exists(file) {
  return stat(file).then(() => true, () => false);
}

/**
 * A run whose launcher ignores SIGTERM, or is stopped (SIGSTOP), given Ctrl+C (SIGINT): the
 * run, with its stop's bound for the launcher set to `stopWait` seconds. `meanwhile` acts on
 * the run once its stop has begun. Gives how the run ended and what it printed; fails when a
 * process of the run, or a socket that its display or bus made in /tmp, is left.
 */
async function stopStuckLauncher({ stopped = false, stopWait, meanwhile = async () => {} }) {
  const folder = await mkdtemp(join(tmpdir(), "hvt-run-test-"));
  const runDir = join(folder, "run");
  const { env, tag } = isolatedRun(runDir);
  await buildWithLauncher(join(folder, "build"), `${stopped ? "" : "trap '' TERM\n"}echo "ready $$"\nexec sleep 1000000\n`);
  const run = started(runLauncher, [join(folder, "build")], { env: { ...env, HARVENTA_RUN_STOP_WAIT: String(stopWait) } });
  try {
    const launcher = await untilLauncherReady(run, runDir);
    const sockets = await socketsInTmp(runDir);
    if (stopped) {
      process.kill(launcher, "SIGSTOP");
      await until("the stopped launcher", () => isStopped(launcher));
    }
    run.child.kill("SIGINT");
    await until("the stop", () => /^run: stopping$/m.test(run.output));
    await meanwhile(run);
    const end = await endedWithin(run, 60, "the run after Ctrl+C");
    let left = [];
    await until("the end of every process of the run", async () => {
      left = await tagged(tag);
      return left.length === 0;
    }).catch((error) => assert.fail(`${error.message}: ${left} left`));
    assert.deepEqual(await abandoned(sockets), [], "left in /tmp by the run's display and bus");
    assert.deepEqual(othersLines(run.output), [], "only the script's own lines");
    return { ...end, output: run.output };
  } finally {
    if (run.child.exitCode === null && run.child.signalCode === null) run.child.kill("SIGKILL");
    await killTagged(tag);
    await rm(folder, { recursive: true, force: true });
  }
}

describe("scripts/run-launcher", () => {
  it("ends every process of the run on SIGTERM, SIGHUP and SIGINT, the last a clean end", async () => {
    const ends = await Promise.all(["SIGTERM", "SIGHUP", "SIGINT"].map(runAndStop));
    assert.deepEqual(
      ends.map((end) => end.code),
      [143, 129, 0],
    );
  });

  it("ends, after its bound, a launcher that ignores SIGTERM or is stopped, and everything the run started", async () => {
    const ends = await Promise.all([false, true].map((stopped) => stopStuckLauncher({ stopped, stopWait: 2 })));
    for (const end of ends) {
      assert.equal(end.code, 0, end.output);
      assert.match(end.output, /^run: stopping\nrun: the launcher has not ended 2 s after the stop; ending what is left$/m);
    }
  });

  it("ends what is left at once on Ctrl+C pressed again during the stop", async () => {
    // The bound is longer than the test would wait: only the second Ctrl+C ends the run.
    const end = await stopStuckLauncher({ stopWait: 3600, meanwhile: async (run) => run.child.kill("SIGINT") });
    assert.equal(end.code, 0, end.output);
    assert.match(end.output, /^run: stopping\nrun: ending what is left at once$/m);
  });

  it("refuses a second run of the same folder, naming the first, and leaves the first untouched", async () => {
    const runDir = await mkdtemp(join(tmpdir(), "hvt-run-test-"));
    const { env, tag } = isolatedRun(runDir);
    const first = started(runLauncher, [buildDir], { env });
    let second;
    try {
      const running = await untilWebView(first, tag);
      second = started(runLauncher, [buildDir], { env: isolatedRun(runDir).env });
      assert.equal((await endedWithin(second, 30, "the second run")).code, 1, second.output);
      assert.match(
        second.output,
        new RegExp(`^run: another run uses ${runDir} \\(pid ${first.child.pid}, started [-0-9]+ [:0-9]+\\); stop it first`),
      );
      const still = await tagged(tag);
      // The scripts' waiting loops start a short sleep now and then.
      for (const name of running.filter((name) => name !== "sleep")) {
        assert.ok(still.includes(name), `the first run's ${name} ended`);
      }
      assert.ok((await stat(join(runDir, "logs/launcher.log"))).isFile(), "its logs are kept");
      first.child.kill("SIGTERM");
      assert.equal((await first.ended).code, 143);
    } finally {
      if (second?.child.exitCode === null) second.child.kill("SIGTERM");
      if (first.child.exitCode === null) first.child.kill("SIGKILL");
      await killTagged(tag);
      await rm(runDir, { recursive: true, force: true });
    }
  });

  it("ends cleanly on Ctrl+C at make's terminal, and its display admits only clients with the run's key", async (t) => {
    const runDir = await mkdtemp(join(tmpdir(), "hvt-run-test-"));
    const { env, tag } = isolatedRun(runDir);
    const make = onTerminal(`make --no-print-directory run RUN_PRESET=${basename(buildDir)}`, { cwd: repository, env });
    try {
      await untilWebView(make, tag);
      const display = make.output.match(/^ {5}viewer at vnc:\S+ \(display (:\d+);/m)?.[1];
      assert.ok(display, make.output);
      const authority = join(runDir, "logs/xauthority");
      assert.equal((await stat(authority)).mode & 0o777, 0o600);
      const client = (XAUTHORITY) =>
        new Promise((resolve) =>
          execFile("xdpyinfo", ["-display", display], { env: { ...process.env, XAUTHORITY } }, (error, stdout, stderr) =>
            resolve({ code: error ? error.code : 0, stderr }),
          ),
        );
      const refused = await client(join(runDir, "no-key"));
      assert.notEqual(refused.code, 0, "a client without the key is let in");
      assert.match(refused.stderr, /Authorization required/);
      assert.equal((await client(authority)).code, 0, "a client with the key is refused");

      // The terminal sends SIGINT to its foreground process group.
      const interrupted = performance.now();
      make.child.stdin.write("\x03");
      const end = await endedWithin(make, 10, "make run after Ctrl+C");
      t.diagnostic(`make ended ${((performance.now() - interrupted) / 1000).toFixed(2)} s after Ctrl+C`);
      assert.deepEqual(await tagged(tag), [], "left running after Ctrl+C");
      assert.equal(end.code, 0, make.output);
      // The terminal echoes the Ctrl+C as ^C.
      assert.match(make.output, /^(\^C)?run: stopping\r$/m);
      assert.doesNotMatch(make.output, /Error|Interrupt|ended with status/);
    } finally {
      if (make.child.exitCode === null && make.child.signalCode === null) make.child.kill("SIGKILL");
      await killTagged(tag);
      await rm(runDir, { recursive: true, force: true });
    }
  });

  it("ends every process of the run when make alone gets SIGHUP, as over an ssh session that ends", async () => {
    const runDir = await mkdtemp(join(tmpdir(), "hvt-run-test-"));
    const { env, tag } = isolatedRun(runDir);
    // A session of its own, with make as its leader: the hang-up reaches make alone.
    const make = started("make", ["--no-print-directory", "run", `RUN_PRESET=${basename(buildDir)}`], {
      cwd: repository,
      env,
      detached: true,
    });
    try {
      await untilWebView(make, tag);
      process.kill(make.child.pid, "SIGHUP");
      const end = await endedWithin(make, 30, "make");
      assert.deepEqual(await tagged(tag), [], "left running after make's hang-up");
      assert.equal(end.by, "SIGHUP", make.output);
    } finally {
      if (make.child.exitCode === null && make.child.signalCode === null) process.kill(-make.child.pid, "SIGKILL");
      await killTagged(tag);
      await rm(runDir, { recursive: true, force: true });
    }
  });
});

/** WebKitWebDriver with the environment given, its output collected. */
async function startDriverWith(env) {
  const port = await freePort();
  const driver = started("setpriv", ["--pdeathsig", "TERM", "--", "WebKitWebDriver", `--port=${port}`, "--host=local"], { env });
  await until("WebKitWebDriver", async () => {
    assert.equal(driver.child.exitCode, null, `WebKitWebDriver ended:\n${driver.output}`);
    return fetch(`http://127.0.0.1:${port}/status`).then((answer) => answer.ok, () => false);
  });
  driver.port = port;
  return driver;
}

/**
 * A WebDriver session on the launcher of a local run: run-launcher as the browser, through a
 * wrapper in `recordDir` that leaves its exit status there and hands it the wrapper's end (the
 * driver kills its browser outright); a run that ends first fails it with the run's output.
 */
async function runSession(driver, recordDir) {
  const wrapper = join(recordDir, "run");
  await writeFile(wrapper, `#!/bin/sh\nsetpriv --pdeathsig KILL -- "$@"\necho $? >"$(dirname "$0")/exit-status"\n`);
  await chmod(wrapper, 0o755);
  const session = remote({
    hostname: "127.0.0.1",
    port: driver.port,
    logLevel: "warn",
    connectionRetryCount: 0,
    capabilities: {
      "wdio:enforceWebDriverClassic": true,
      "webkitgtk:browserOptions": { binary: wrapper, args: [runLauncher, buildDir, "--automation"] },
    },
  });
  return unlessEndedFirst(session, recordDir, () => `:\n${driver.output}`);
}

describe("a local run on a machine with no browser", () => {
  it("signs in through the address it prints, keeps the session over a restart and installs into its folder", async () => {
    const home = await mkdtemp(join(tmpdir(), "hvt-run-home-"));
    const runDir = join(home, "run");
    // xdg-open finds no browser here, as on a server.
    await mkdir(join(home, "bin"));
    await writeFile(join(home, "bin/xdg-open"), "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    await chmod(join(home, "bin/xdg-open"), 0o755);
    const tag = `HVT_RUN_TEST=${randomUUID()}`;
    const env = {
      ...process.env,
      HOME: home,
      PATH: `${join(home, "bin")}:${process.env.PATH}`,
      HARVENTA_RUN_DIR: runDir,
      HARVENTA_RUN_SMALL_PACKAGES: "1",
      HVT_RUN_TEST: tag.split("=")[1],
    };
    const driver = await startDriverWith(env);
    // Each session's run leaves its exit status in a folder of its own.
    const records = [];
    const newSession = async () => {
      records.push(await mkdtemp(join(tmpdir(), "hvt-run-record-")));
      return runSession(driver, records.at(-1));
    };
    let browser;
    // The run ends as by Ctrl+C, its pid taken from its lock, unless closing the
    // session's window has ended it already.
    const endSession = async () => {
      await browser?.deleteSession().catch(() => {});
      browser = undefined;
      const pid = (await readFile(join(runDir, "run.lock"), "utf8")).match(/^pid (\d+),/)?.[1];
      if (pid) {
        try {
          process.kill(Number(pid), "SIGINT");
        } catch (error) {
          if (error.code !== "ESRCH") throw error;
        }
      }
      let left = [];
      await until("the end of the run", async () => {
        left = (await tagged(tag)).filter((name) => name !== "WebKitWebDriver");
        return left.length === 0;
      }).catch((error) => assert.fail(`${error.message}: ${left} left`));
    };
    try {
      browser = await newSession();
      assert.equal((await commandRecord(browser, "get_session")).state, "signed_out");
      const signingIn = commandRecord(browser, "sign_in");
      signingIn.catch(() => {}); // awaited below
      const address = await until("the printed sign-in address", () =>
        driver.output.match(/^ {5}(http:\/\/127\.0\.0\.1:\d+\/desktop\/authorize\?\S+)$/m)?.[1],
      ).catch((error) => assert.fail(`${error.message}:\n${driver.output}`));
      assert.match(driver.output, /^run: no browser opens here \(xdg-open: exit code 3; BROWSER can name one\)\. To sign in,$/m);
      assert.doesNotMatch(driver.output, /vnc:/, "a display of its own needs no VNC server");
      // Any browser of the machine will do: this one approves on the service's page.
      const approved = await fetch(`${address}&decision=approve`);
      assert.equal(approved.status, 200);
      assert.equal((await signingIn).state, "signed_in");

      const task = await commandRecord(browser, "start_download", { product_id: "demo-faro-eq" });
      await until("the installed plug-in", async () => {
        const current = (await commandRecord(browser, "list_downloads")).find((listed) => listed.task_id === task.task_id);
        assert.notEqual(current?.state, "failed", JSON.stringify(current));
        return current?.state === "completed";
      });
      assert.deepEqual(await readdir(join(runDir, "home/.vst3")), ["demo-faro-eq.vst3"]);
      await endSession();

      // The service refreshes the kept session: the library comes with the new token.
      browser = await newSession();
      const library = await commandRecord(browser, "get_library");
      assert.ok(library.items.some((item) => item.card.product_id === "demo-faro-eq"), JSON.stringify(library));
      assert.equal((await commandRecord(browser, "get_session")).state, "signed_in");
      await endSession();
      assert.deepEqual((await readdir(home)).sort(), ["bin", "run"], "nothing outside the run folder");
    } finally {
      await endSession().catch(() => {});
      driver.child.kill("SIGTERM");
      await driver.ended;
      for (const folder of [home, ...records]) await rm(folder, { recursive: true, force: true });
    }
  });
});
