// The launcher on a session bus that gives no answer (its daemon stopped): a start waits for
// the bus a few seconds at most, then shows its window without offering it to later starts,
// and a later start on its folder ends saying so; a stop signal ends either meanwhile.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { until } from "./harness.mjs";
import { freshHome, IDENTIFIER, startLauncher } from "./launchers.mjs";

const SILENT_BUS = "the session bus gives no answer within 3 s";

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
    env = { DBUS_SESSION_BUS_ADDRESS: address };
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
    const launcher = startLauncher(home, { env });
    launchers.push(launcher);
    // Next it takes the folder and asks the bus for its name.
    await until("its data folder", () => existsSync(join(home, "data", IDENTIFIER)) || launcher.end(), 60_000);
    process.kill(launcher.pid, "SIGTERM");
    await until("its end", () => launcher.end(), 60_000);
    assert.deepEqual(launcher.end(), { code: 0, signal: null }, launcher.stderr());
    assert.ok(!launcher.rendered(), "it went on to show the page");
    assert.deepEqual(readdirSync(join(home, "tmp")), []);
  });
});
