// scripts/run-launcher (make run) starts a display, a session bus, a Secret
// Service, the dev service and the launcher with its web view processes; a
// signal to the script must leave none of them behind.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

const buildDir = process.env.HVT_BUILD_DIR;
const repository = new URL("../../../", import.meta.url).pathname;

/** Processes whose environment carries the tag, by command name. */
async function tagged(tag) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environment = await readFile(`/proc/${entry}/environ`, "latin1");
      if (!environment.split("\0").includes(tag)) continue;
      found.push((await readFile(`/proc/${entry}/comm`, "utf8")).trim());
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

async function runAndStop(signal) {
  const tag = `HVT_RUN_TEST=${randomUUID()}`;
  const runDir = await mkdtemp(join(tmpdir(), "hvt-run-test-"));
  const environment = { ...process.env, HARVENTA_RUN_DIR: runDir, HVT_RUN_TEST: tag.split("=")[1] };
  // Nothing around it: the script starts its own display, bus and keyring, in a
  // runtime folder of its own (runs side by side would share the keyring's socket).
  for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"]) delete environment[name];
  const script = spawn(join(repository, "scripts/run-launcher"), [buildDir], {
    env: environment,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  script.stdout.on("data", (chunk) => (output += chunk));
  script.stderr.on("data", (chunk) => (output += chunk));
  const ended = new Promise((resolve) => script.once("exit", (code, by) => resolve({ code, by })));
  try {
    const deadline = Date.now() + 30_000;
    let running = [];
    while (!running.includes("WebKitWebProces")) {
      assert.ok(Date.now() < deadline, `the launcher's web view did not start:\n${output}`);
      assert.equal(script.exitCode, null, `run-launcher ended early:\n${output}`);
      await sleep(100);
      running = await tagged(tag);
    }
    for (const name of ["Xvfb", "dbus-daemon", "gnome-keyring-d", "harventa-dev-se", "harventa-deskto"]) {
      assert.ok(running.includes(name), `${name} is not among ${running}`);
    }
    script.kill(signal);
    const end = await ended;
    assert.deepEqual(await tagged(tag), [], `left running after ${signal}`);
    assert.match(output, /^run: stopping$/m);
    assert.deepEqual(
      output.split("\n").filter((line) => line && !line.startsWith("run: ")),
      [],
      "only the script's own lines",
    );
    return end;
  } finally {
    if (script.exitCode === null) script.kill("SIGKILL");
    await rm(runDir, { recursive: true, force: true });
  }
}

describe("scripts/run-launcher", () => {
  it("ends every process of the run on SIGTERM, SIGHUP and SIGINT", async () => {
    const ends = await Promise.all(["SIGTERM", "SIGHUP", "SIGINT"].map(runAndStop));
    assert.deepEqual(
      ends.map((end) => end.code),
      [143, 129, 130],
    );
  });
});
