// Starts WebKitWebDriver and the launcher under it, in the display and the
// session bus that scripts/test-e2e prepares.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { chmod, mkdir, mkdtemp, readdir, readFile, readlink, rm, writeFile } from "node:fs/promises";
import { connect, createServer } from "node:net";
import { tmpdir, userInfo } from "node:os";
import { dirname, join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

const here = dirname(fileURLToPath(import.meta.url));

export const launcherBinary = process.env.HVT_LAUNCHER ?? "";
/** The launcher on the demo configuration: demo account, embedded data set, simulated downloads. */
export const demoLauncherBinary = launcherBinary.replace(/harventa-desktop$/, "harventa-desktop-demo");
export const automationSwitch = "--automation";

if (!launcherBinary || !existsSync(launcherBinary)) {
  throw new Error(`HVT_LAUNCHER must name the built launcher (got "${launcherBinary}")`);
}
if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS) {
  throw new Error("run the end-to-end tests through scripts/test-e2e (display and session bus)");
}

export async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** Waits until `probe` gives a true value, and gives it. */
export async function until(what, probe, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** WebKitWebDriver; with `target` ("ip:port"), it drives the launcher whose remote inspector listens there. */
export async function startDriver({ target } = {}) {
  const port = await freePort();
  // The driver ends with this process, even when a failed run never reaches stop().
  const command = ["--pdeathsig", "TERM", "--", "WebKitWebDriver", `--port=${port}`, "--host=local"];
  if (target) command.push(`--target=${target}`);
  const driver = spawn("setpriv", command, { stdio: ["ignore", "inherit", "inherit"] });
  await until("WebKitWebDriver", async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driver.exitCode}`);
    try {
      const answer = await fetch(`http://127.0.0.1:${port}/status`);
      return answer.ok ? true : undefined;
    } catch {
      return undefined;
    }
  });
  return {
    port,
    async stop() {
      if (driver.exitCode !== null) return;
      driver.kill("SIGTERM");
      await new Promise((resolve) => driver.once("exit", resolve));
    },
  };
}

async function readText(path) {
  try {
    return (await readFile(path, "utf8")).trim();
  } catch {
    return undefined;
  }
}

/** The wrapper that WebKitWebDriver starts in place of a program: it leaves the program's pid and exit status in a folder. */
const recordedRun = join(here, "run-recorded.sh");

/**
 * The session of `remote` (whose browser is `recordedRun` with the folder `runDir`), or a
 * failure as soon as the program ends before WebKitWebDriver could drive it: the driver
 * waits for such a browser for good, and the request would only time out (UND_ERR_HEADERS_TIMEOUT).
 */
export async function unlessEndedFirst(remote, runDir, output = () => "") {
  let settled = false;
  remote.then(
    () => (settled = true),
    () => (settled = true),
  );
  const ended = async () => {
    while (!settled) {
      const status = await readText(join(runDir, "exit-status"));
      if (status !== undefined && !settled) {
        remote.then((browser) => browser.deleteSession()).catch(() => {});
        throw new Error(`the program ended (status ${status}) before WebDriver could drive it${output()}`);
      }
      await sleep(100);
    }
    return remote;
  };
  return Promise.race([remote, ended()]);
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** A file of /proc, or "" once its process has ended. Read at once, for checks made without pause. */
export function readProcFile(path) {
  try {
    return readFileSync(path, "latin1");
  } catch {
    return "";
  }
}

/**
 * The stop signals (SIGHUP, SIGINT, SIGTERM) in a mask of a process's status
 * (`field`: "SigBlk", "SigIgn" or "SigCgt"), by name.
 */
export function stopSignalsIn(status, field) {
  const mask = BigInt(`0x${status.match(new RegExp(`^${field}:\\s*([0-9a-f]+)$`, "m"))?.[1] ?? "0"}`);
  return Object.entries({ SIGHUP: 1n, SIGINT: 2n, SIGTERM: 15n })
    .filter(([, number]) => mask & (1n << (number - 1n)))
    .map(([name]) => name);
}

/** Whether `pid` is a process that has not yet ended (a zombie has). */
export function isLive(pid) {
  const state = readProcFile(`/proc/${pid}/stat`).replace(/^.*\) /s, "")[0];
  return state !== undefined && state !== "Z";
}

/** The live children of `pid` (of any of its threads), with their names ("comm" keeps 15 characters). */
export function liveChildrenOf(pid) {
  let tasks;
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  return tasks
    .flatMap((task) => readProcFile(`/proc/${pid}/task/${task}/children`).split(/\s+/).filter(Boolean).map(Number))
    .filter(isLive)
    .map((child) => ({ pid: child, name: readProcFile(`/proc/${child}/comm`).trim() }));
}

/** The live children of `pid` named WebKitWebProcess. */
export function webProcessesOf(pid) {
  return liveChildrenOf(pid)
    .filter(({ name }) => name === "WebKitWebProces")
    .map((child) => child.pid);
}

/**
 * A command prefix that runs the shell commands `mounts` in a mount namespace of its own (inside
 * a user namespace that maps this user to root, which needs no privilege), then execs the rest of
 * its arguments there as the user it is outside, whom the session bus and the keyring know.
 */
export function inMountNamespace(mounts) {
  const { uid, gid } = userInfo();
  return ["unshare", "--map-root-user", "--mount", "--", "sh", "-c",
    `${mounts} && exec unshare --map-user=${uid} --map-group=${gid} -- "$@"`, "sh"];
}

/**
 * Ends the launcher of run-recorded.sh, waits for the end of its recorder, which writes the
 * launcher's exit status into the run folder as its last act, and only then removes the folder.
 * The stop goes through the recorder, which passes on one only: the driver may have stopped the
 * launcher already.
 */
async function endRun(runDir) {
  const launcher = Number(await readText(join(runDir, "pid")));
  const recorder = Number(await readText(join(runDir, "recorder")));
  const stopped = recorder && isRunning(recorder) ? recorder : launcher;
  if (stopped && isRunning(stopped)) process.kill(stopped, "SIGTERM");
  if (recorder) {
    await until("the recorder's end", () => !isLive(recorder), 30_000).catch(() => {
      for (const pid of [launcher, recorder]) if (pid && isRunning(pid)) process.kill(pid, "SIGKILL");
    });
  }
  await rm(runDir, { recursive: true, force: true });
}

/** Starts the launcher in a new WebDriver session; the session drives its window `main`. */
export async function launch(driver, { binary = launcherBinary, args = [] } = {}) {
  const runDir = await mkdtemp(join(tmpdir(), "hvt-e2e-run-"));
  let browser;
  try {
    browser = await unlessEndedFirst(
      remote({
        hostname: "127.0.0.1",
        port: driver.port,
        logLevel: "warn",
        connectionRetryCount: 0,
        // A loaded machine paints slowly; waits end as soon as the page is there.
        waitforTimeout: 15_000,
        capabilities: {
          "wdio:enforceWebDriverClassic": true,
          "webkitgtk:browserOptions": {
            binary: recordedRun,
            args: [runDir, binary, automationSwitch, ...args],
          },
        },
      }),
      runDir,
    );
    const pid = Number(await until("the launcher's pid", () => readText(join(runDir, "pid"))));
    return {
      browser,
      pid,
      /** The exit status once the launcher has ended by itself. */
      exitStatus: (timeoutMs) =>
        until("the launcher's exit", () => readText(join(runDir, "exit-status")), timeoutMs).then(Number),
      async end() {
        await browser.deleteSession().catch(() => {});
        // The data folder is free for the next launcher once this one has ended.
        await endRun(runDir);
      },
    };
  } catch (error) {
    // A launch that fails half-way leaves no session and no run folder behind.
    await browser?.deleteSession().catch(() => {});
    await endRun(runDir);
    throw error;
  }
}

/**
 * Starts the launcher itself, with its remote inspector on a free loopback port, and a
 * WebKitWebDriver attached to it. `session()` opens a WebDriver session on its window, also
 * after the end of the page's process, which ends the session open then. `prefix` is a
 * command that execs the rest of its arguments, the launcher's command.
 */
export async function launchAttached({ binary = launcherBinary, args = [], prefix = [] } = {}) {
  const inspector = `127.0.0.1:${await freePort()}`;
  const [program, ...rest] = [...prefix, "setpriv", "--pdeathsig", "TERM", "--", binary, automationSwitch, ...args];
  const app = spawn(program, rest, {
    env: { ...process.env, WEBKIT_INSPECTOR_SERVER: inspector },
    stdio: ["ignore", "inherit", "pipe"],
  });
  let stderr = "";
  app.stderr.on("data", (chunk) => {
    stderr += chunk;
    process.stderr.write(chunk);
  });
  const ended = new Promise((resolve) => app.once("exit", (code, signal) => resolve(signal ?? code)));
  const driver = await startDriver({ target: inspector });
  let browser;
  const closeSession = async () => {
    await browser?.deleteSession().catch(() => {});
    browser = undefined;
  };
  return {
    pid: app.pid,
    async session() {
      await closeSession();
      browser = await until("a WebDriver session on the launcher", () =>
        remote({
          hostname: "127.0.0.1",
          port: driver.port,
          logLevel: "silent",
          connectionRetryCount: 0,
          capabilities: { "wdio:enforceWebDriverClassic": true },
        }).catch(() => undefined),
      );
      return browser;
    },
    /** What the launcher has written to its standard error so far. */
    stderr: () => stderr,
    /** The pids of the live web processes that show its page. */
    webProcesses: () => webProcessesOf(app.pid),
    /** The exit status (or the signal) once the launcher has ended. */
    exitStatus: (timeoutMs) => Promise.race([ended, sleep(timeoutMs).then(() => { throw new Error("the launcher did not end"); })]),
    async end() {
      await closeSession();
      if (app.exitCode === null && app.signalCode === null) {
        app.kill("SIGTERM");
        await Promise.race([ended, sleep(10_000).then(() => app.kill("SIGKILL"))]);
      }
      await ended;
      await driver.stop();
    },
  };
}

/** A loopback TCP listener that counts the connections it is offered and answers none. */
export async function connectionCounter() {
  let connections = 0;
  const server = createServer((socket) => {
    connections += 1;
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    connections: () => connections,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/**
 * A loopback TCP proxy in front of `port`. Each connection it passes on is noted with the
 * first line its client sent and whether the client has ended it (a close or a reset).
 */
export async function recordingProxy(port) {
  const connections = [];
  const sockets = new Set();
  const server = createServer((client) => {
    const noted = { requestLine: undefined, endedByClient: false };
    connections.push(noted);
    const upstream = connect(port, "127.0.0.1");
    for (const socket of [client, upstream]) {
      sockets.add(socket);
      socket.once("close", () => sockets.delete(socket));
    }
    client.once("data", (chunk) => (noted.requestLine = chunk.toString("latin1").split("\r\n")[0]));
    const clientEnded = () => {
      noted.endedByClient = true;
      upstream.destroy();
    };
    client.on("end", clientEnded);
    client.on("error", clientEnded);
    upstream.on("error", () => client.destroy());
    client.pipe(upstream);
    upstream.pipe(client);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    connections: () => connections,
    close: () => {
      server.close();
      for (const socket of sockets) socket.destroy();
    },
  };
}

// "0100007F:1F90" of /proc/net/tcp as "127.0.0.1:8080"; an IPv6 address stays in hex.
const tcpAddress = (field) => {
  const [host, port] = field.split(":");
  const address = host.length === 8 ? host.match(/../g).reverse().map((byte) => parseInt(byte, 16)).join(".") : host;
  return `${address}:${parseInt(port, 16)}`;
};

/** The TCP sockets (IPv4 or IPv6) that the process `pid` holds open, as "local remote state". */
export async function tcpSocketsOf(pid) {
  const tcp = new Map();
  for (const table of [`/proc/${pid}/net/tcp`, `/proc/${pid}/net/tcp6`, "/proc/net/tcp", "/proc/net/tcp6"]) {
    const rows = (await readFile(table, "utf8").catch(() => "")).split("\n").slice(1);
    for (const row of rows) {
      const fields = row.trim().split(/\s+/);
      if (fields[9] && fields[9] !== "0") {
        tcp.set(fields[9], `${tcpAddress(fields[1])} ${tcpAddress(fields[2])} ${fields[3]}`);
      }
    }
  }
  // An unreadable descriptor list fails the look rather than find nothing.
  const held = [];
  for (const fd of await readdir(`/proc/${pid}/fd`)) {
    const inode = (await readlink(`/proc/${pid}/fd/${fd}`).catch(() => "")).match(/^socket:\[(\d+)\]$/)?.[1];
    if (inode && tcp.has(inode)) held.push(tcp.get(inode));
  }
  return held;
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

/** Gives a product a package of its own: the installer text, its release's Windows build made to match. */
export async function replacePackage(folder, productId, installer, { digest = sha256(installer) } = {}) {
  await writeFile(join(folder, "packages", `${productId}.run`), installer);
  const releases = join(folder, "catalog/releases");
  for (const name of await readdir(releases)) {
    const path = join(releases, name);
    const release = JSON.parse(await readFile(path, "utf8"));
    if (release.product_id !== productId) continue;
    for (const artifact of release.artifacts) {
      if (artifact.os !== "windows") continue;
      artifact.size_bytes = Buffer.byteLength(installer);
      artifact.sha256 = digest;
    }
    await writeFile(path, `${JSON.stringify(release, null, 2)}\n`);
  }
}

const repository = join(here, "../../..");

/**
 * The demo data set as the dev service serves it (scripts/dev-catalog.mjs) in a fresh
 * folder, and harventa-dev-service on a free port of 127.0.0.1 serving it; sign-in is
 * approved at once. `prepare` may change the folder's files before the service reads them.
 */
export async function startDevService({ prepare } = {}) {
  const folder = await mkdtemp(join(tmpdir(), "hvt-e2e-service-"));
  const built = spawnSync(process.execPath, [join(repository, "scripts/dev-catalog.mjs"), folder], {
    encoding: "utf8",
  });
  if (built.status !== 0) throw new Error(`dev-catalog failed: ${built.stderr}`);
  await prepare?.(folder);
  const program = join(process.env.HVT_BUILD_DIR ?? "", "libs/harventa-cloud/test-service/harventa-dev-service");
  const service = spawn(
    "setpriv",
    ["--pdeathsig", "TERM", "--", program, join(folder, "catalog"), "--port", "0",
     "--packages", join(folder, "packages"), "--library", join(folder, "library.json")],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  let output = "";
  service.stdout.on("data", (chunk) => (output += chunk));
  const base = await until("the dev service", async () => {
    if (service.exitCode !== null) throw new Error(`the dev service ended with ${service.exitCode}`);
    return output.match(/^serving .* at (http:\/\/127\.0\.0\.1:\d+)$/m)?.[1];
  });
  return {
    base,
    port: Number(base.split(":").at(-1)),
    folder,
    async stop() {
      if (service.exitCode === null) {
        service.kill("SIGTERM");
        await new Promise((resolve) => service.once("exit", resolve));
      }
      await rm(folder, { recursive: true, force: true });
    },
  };
}

/** Calls a command as the page does, its input under `args`: `{ ok: true, record }` or `{ ok: false, reason }`. */
export function invokeCommand(browser, command, args) {
  return browser.execute(
    (name, value) =>
      window.__HARVENTA__.invoke(name, value).then(
        (record) => ({ ok: true, record }),
        (reason) => ({ ok: false, reason }),
      ),
    command,
    args === undefined ? {} : { args },
  );
}

/** The record a command answers; a refusal throws. */
export async function commandRecord(browser, command, args) {
  const answer = await invokeCommand(browser, command, args);
  if (!answer.ok) throw new Error(`${command} was refused: ${JSON.stringify(answer.reason)}`);
  return answer.record;
}

// Stands in for the system browser: notes each address, and follows the
// authorize page's redirect to the launcher's loopback callback.
const STAND_IN_BROWSER = `#!/bin/sh
printf '%s\\n' "$1" >>"$(dirname "$0")/../opened.txt"
case $1 in
  */desktop/authorize\\?*) (curl -s -L -o /dev/null "$1" >/dev/null 2>&1 &) ;;
esac
exit 0
`;

/**
 * A home of their own for the launchers started from now on, which inherit the
 * environment through WebKitWebDriver: installers write to its ~/.vst3, the data
 * folder starts empty, and its bin/xdg-open stands in for the system browser.
 */
export async function useFreshHome() {
  const home = await mkdtemp(join(tmpdir(), "hvt-e2e-home-"));
  await mkdir(join(home, "bin"));
  await writeFile(join(home, "bin/xdg-open"), STAND_IN_BROWSER);
  await chmod(join(home, "bin/xdg-open"), 0o755);
  const saved = { PATH: process.env.PATH, HOME: process.env.HOME, XDG_DATA_HOME: process.env.XDG_DATA_HOME };
  process.env.PATH = `${join(home, "bin")}:${saved.PATH}`;
  process.env.HOME = home;
  process.env.XDG_DATA_HOME = join(home, "data");
  return {
    path: home,
    /** The addresses opened in the stand-in browser, in order. */
    opened: async () => (await readFile(join(home, "opened.txt"), "utf8").catch(() => "")).split("\n").filter(Boolean),
    async restore() {
      Object.assign(process.env, saved);
      // An ending web process may still be writing its storage there.
      await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
    },
  };
}
