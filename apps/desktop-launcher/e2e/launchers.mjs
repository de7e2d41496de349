// Launchers started as a customer starts them (not under WebDriver), each on the data folder
// of a home of its own, and what the tests look at around them.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { launcherBinary } from "./harness.mjs";

export const IDENTIFIER = "com.harventa.desktop";

/**
 * The launcher with its data folder (and temporary folder) in `home`; it tells its first render.
 * With `servicePort`, its service is there; `env` is added to its environment, and `prefix` is a
 * command that execs the rest of its arguments, the launcher's command. With `ownGroup`, it leads
 * a process group of its own (in a session of its own), which `pid` names, and it writes no core
 * file.
 */
export function startLauncher(home, { servicePort, env = {}, prefix = [], ownGroup = false } = {}) {
  const args = servicePort === undefined ? [] : ["--service-port", String(servicePort)];
  const noCore = ownGroup ? ["sh", "-c", 'ulimit -c 0 && exec "$@"', "sh"] : [];
  const [program, ...rest] = [...noCore, ...prefix, launcherBinary, "--trace-startup", ...args];
  const child = spawn(program, rest, {
    env: { ...process.env, XDG_DATA_HOME: join(home, "data"), TMPDIR: join(home, "tmp"), ...env },
    stdio: ["ignore", "ignore", "pipe"],
    detached: ownGroup,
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
export function freshHome(base, name) {
  const home = join(base, name);
  for (const folder of ["data", "tmp"]) mkdirSync(join(home, folder), { recursive: true, mode: 0o700 });
  return home;
}

/** The windows titled HARVENTA DESKTOP with the pids of their programs, the top-most first. */
function launcherWindows() {
  // xwininfo lists the root's children from the top of the stack down.
  const tree = spawnSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  assert.equal(tree.status, 0, tree.stderr);
  return [...tree.stdout.matchAll(/^\s*(0x[0-9a-f]+) "HARVENTA DESKTOP"/gm)].map(([, window]) => {
    const property = spawnSync("xprop", ["-id", window, "_NET_WM_PID"], { encoding: "utf8" }).stdout;
    return { window, pid: Number(property.match(/= (\d+)/)?.[1]) };
  });
}

/** The pids of the programs whose windows are titled HARVENTA DESKTOP, the top-most first. */
export function launcherWindowsTopFirst() {
  return launcherWindows().map(({ pid }) => pid);
}

/** Whether a window of the launcher `pid` is mapped on the display. */
export function hasMappedWindow(pid) {
  return launcherWindows().some(
    (shown) =>
      shown.pid === pid &&
      /Map State: IsViewable/.test(spawnSync("xwininfo", ["-id", shown.window], { encoding: "utf8" }).stdout),
  );
}
