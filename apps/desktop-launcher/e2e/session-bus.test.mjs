// The launcher and the session bus as a desktop has them, GTK's accessibility bridge on.
// On a bus that gives no answer (its daemon stopped), a start waits for the bus a few
// seconds at most, before GTK starts, then shows its window without offering it to later
// starts, and a later start on its folder ends saying so; a stop signal ends either
// meanwhile. The bus turned off stays the launcher's own: the programs it starts get the
// environment it was started with. Where no bus address is set, the bus started for the
// display ends with it, as every program of the session does.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { isLive, launchAttached, readProcFile, stopSignalsIn, until } from "./harness.mjs";
import { freshHome, IDENTIFIER, startLauncher } from "./launchers.mjs";

const SILENT_BUS = "the session bus gives no answer within 3 s";
/** Connections to the unix socket at `path`, the ones its stopped daemon has not taken among them. */
const connectionsTo = (path) =>
  readFileSync("/proc/net/unix", "utf8").split("\n").filter((line) => line.endsWith(` ${path}`)).length;

describe("a session bus that gives no answer", () => {
  let base;
  let daemon;
  let env;
  const launchers = [];

  before(async () => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-bus-"));
    const address = `unix:path=${join(base, "bus")}`;
    daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address", `--address=${address}`], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let printed = "";
    daemon.stdout.on("data", (chunk) => (printed += chunk));
    // It listens once it has printed its address.
    await until("the test's session bus", () => {
      if (daemon.exitCode !== null) throw new Error(`dbus-daemon ended with ${daemon.exitCode}`);
      return printed.includes("\n");
    });
    process.kill(daemon.pid, "SIGSTOP");
    // The accessibility bridge on, as on a desktop.
    env = { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: undefined };
  });

  after(async () => {
    // Answering again first: a launcher stuck on the bus then ends too.
    if (daemon?.exitCode === null) process.kill(daemon.pid, "SIGCONT");
    await Promise.all(launchers.map((launcher) => launcher.stop()));
    daemon?.kill("SIGTERM");
    rmSync(base, { recursive: true, force: true });
  });

  it("a start shows its window, a second start on its folder ends, and SIGTERM ends the first with 0", async () => {
    const home = freshHome(base, "held");
    const first = startLauncher(home, { env });
    launchers.push(first);
    await until("the first launcher's page", () => first.rendered() || first.end(), 60_000);
    assert.ok(first.rendered(), first.stderr());
    assert.match(
      first.stderr(),
      new RegExp(`^\\[harventa\\] warning: a later start cannot bring the window forward: ${SILENT_BUS}; it is not used in this run$`, "m"),
    );

    const second = startLauncher(home, { env });
    launchers.push(second);
    await until("the second start's end", () => second.end() || second.rendered(), 60_000);
    assert.deepEqual(second.end(), { code: 0, signal: null }, second.stderr());
    assert.equal(
      second.stderr(),
      `[harventa] HARVENTA DESKTOP already runs on the data folder ${join(home, "data", IDENTIFIER)} ` +
        `as process ${first.pid}; its window cannot be brought forward: ${SILENT_BUS}\n`,
    );
    assert.equal(first.end(), undefined, "the first launcher ended");
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
  });

  it("SIGTERM while a start waits for the bus: ends with 0 without a window", async () => {
    const home = freshHome(base, "stopped");
    const socket = join(base, "bus");
    const before = connectionsTo(socket);
    const launcher = startLauncher(home, { env });
    launchers.push(launcher);
    // Its connection waits for the stopped daemon to take it.
    await until("its connection to the bus", () => connectionsTo(socket) > before || launcher.end(), 60_000);
    process.kill(launcher.pid, "SIGTERM");
    await until("its end", () => launcher.end(), 60_000);
    assert.deepEqual(launcher.end(), { code: 0, signal: null }, launcher.stderr());
    assert.ok(!launcher.rendered(), "it went on to show the page");
    assert.deepEqual(readdirSync(join(home, "tmp")), []);
  });

  it("the programs it starts get the bus it was started with, not the one turned off", async () => {
    const home = freshHome(base, "opener");
    // Stands in for the system browser: notes its bus, its bridge and its signals.
    mkdirSync(join(home, "bin"));
    writeFileSync(
      join(home, "bin/xdg-open"),
      `#!/bin/sh
{ printf 'bus=%s\\nbridge=%s\\n' "\${DBUS_SESSION_BUS_ADDRESS-unset}" "\${NO_AT_BRIDGE-unset}"
  cat /proc/$$/status; } >"${join(home, "opener.txt")}.part"
mv "${join(home, "opener.txt")}.part" "${join(home, "opener.txt")}"
`,
    );
    chmodSync(join(home, "bin/xdg-open"), 0o755);
    const saved = { ...process.env };
    Object.assign(process.env, env, {
      PATH: `${join(home, "bin")}:${process.env.PATH}`,
      XDG_DATA_HOME: join(home, "data"),
      TMPDIR: join(home, "tmp"),
    });
    delete process.env.NO_AT_BRIDGE;
    let app;
    try {
      app = await launchAttached();
    } finally {
      for (const name of Object.keys(process.env)) if (!(name in saved)) delete process.env[name];
      Object.assign(process.env, saved);
    }
    try {
      const browser = await app.session();
      await until("the bus turned off", () => app.stderr().includes(`${SILENT_BUS}; it is not used in this run`), 60_000);
      // The sign-in opens the site in the browser; its answer, which waits for the site, does not matter here.
      await browser.execute(() => void window.__HARVENTA__.invoke("sign_in").catch(() => {}));
      const opener = await until("the opener's notes", () => readProcFile(join(home, "opener.txt")), 60_000);
      assert.match(opener, new RegExp(`^bus=${env.DBUS_SESSION_BUS_ADDRESS}\\nbridge=unset\\n`), opener);
      assert.deepEqual(stopSignalsIn(opener, "SigBlk"), [], opener);
      assert.deepEqual(stopSignalsIn(opener, "SigIgn"), [], opener);
    } finally {
      await app.end();
    }
  });
});

describe("a display with no session bus address", () => {
  let base;
  let display;

  before(async () => {
    base = mkdtempSync(join(tmpdir(), "hvt-e2e-autobus-"));
    // A display of its own, whose end is the end of the session.
    display = spawn("Xvfb", ["-displayfd", "3", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    let number = "";
    display.stdio[3].on("data", (chunk) => (number += chunk));
    display.number = await until("the test's display", () => {
      if (display.exitCode !== null) throw new Error(`Xvfb ended with ${display.exitCode}`);
      return number.includes("\n") ? number.trim() : undefined;
    });
  });

  after(() => {
    if (display?.exitCode === null) display.kill("SIGTERM");
    rmSync(base, { recursive: true, force: true });
  });

  it("the bus started for the display takes the stop signals and ends with the display", async () => {
    const home = freshHome(base, "home");
    mkdirSync(join(home, "runtime"), { mode: 0o700 });
    const tag = `HVT_E2E_AUTOLAUNCH=${process.pid}-${Date.now()}`;
    const tagged = () =>
      readdirSync("/proc")
        .filter((pid) => /^\d+$/.test(pid) && readProcFile(`/proc/${pid}/environ`).split("\0").includes(tag))
        .map((pid) => ({ pid: Number(pid), name: readProcFile(`/proc/${pid}/comm`).trim(), status: readProcFile(`/proc/${pid}/status`) }))
        .filter(({ pid }) => isLive(pid));
    const launcher = startLauncher(home, {
      env: {
        DISPLAY: `:${display.number}`,
        DBUS_SESSION_BUS_ADDRESS: undefined,
        // No bus of the user's there: GIO and the accessibility bridge start one for the display.
        XDG_RUNTIME_DIR: join(home, "runtime"),
        NO_AT_BRIDGE: undefined,
        [tag.split("=")[0]]: tag.split("=")[1],
      },
    });
    try {
      await until("its page", () => launcher.rendered() || launcher.end(), 60_000);
      assert.ok(launcher.rendered(), launcher.stderr());
      const started = tagged().filter(({ pid }) => pid !== launcher.pid);
      const buses = started.filter(({ name }) => name === "dbus-daemon" || name === "dbus-launch");
      assert.ok(buses.length > 0, `no bus was started for the display: ${started.map(({ name }) => name).join(", ")}`);
      for (const { name, status } of buses) {
        assert.deepEqual(stopSignalsIn(status, "SigBlk"), [], `${name} blocks stop signals:\n${status}`);
      }
      assert.deepEqual(await launcher.stop(), { code: 0, signal: null });
    } finally {
      await launcher.stop();
    }
    display.kill("SIGTERM");
    await until("the end of what the run started", () => tagged().length === 0, 30_000).catch((error) => {
      error.message += `: ${tagged().map(({ pid, name }) => `${name} (${pid})`).join(", ")}`;
      throw error;
    });
  });
});
