// scripts/quietly runs make run's build with its output in a log. Sent to a
// file or a pipe (no terminal to rewrite a line on), it still shows that a long
// build goes on: the steps counted at every tenth step and at the end. A build
// with nothing to do says so, on a terminal too.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { promisify } from "node:util";

const quietly = new URL("../../../scripts/quietly", import.meta.url).pathname;

/** Runs quietly on `script` (bash) in a folder of its own; gives its output and log. */
async function quietlyRun(script, { terminal = false } = {}) {
  const folder = await mkdtemp(join(tmpdir(), "hvt-quietly-"));
  try {
    const log = join(folder, "make.log");
    const command = [quietly, log, "building", "bash", "-c", script];
    const run = terminal
      ? promisify(execFile)("script", ["--quiet", "--return", "--command", command.map(quoted).join(" "), "/dev/null"])
      : promisify(execFile)(command[0], command.slice(1));
    const { stdout, stderr } = await run.catch((error) => error);
    return { stdout: stdout.replace(/\d+s$/gm, "Ns"), stderr, log: await readFile(log, "utf8") };
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

const quoted = (word) => `'${word.replaceAll("'", "'\\''")}'`;

const UP_TO_DATE = 'echo "[0/2] Re-checking globbed directories..."; echo "ninja: no work to do."';

describe("scripts/quietly", () => {
  it("prints the steps counted at every tenth step and at the end when its output is no terminal", async () => {
    const steps = 'for step in $(seq 25); do echo "[$step/25] compiling $step.cpp"; done';
    const { stdout, log } = await quietlyRun(steps);
    assert.deepEqual(stdout.split("\n"), [
      "building",
      "building: 10/25 steps, Ns",
      "building: 20/25 steps, Ns",
      "building: 25/25 steps in Ns",
      "",
    ]);
    assert.match(log, /^\[1\/25\] compiling 1\.cpp\n[^]*^\[25\/25\] compiling 25\.cpp$/m);
  });

  it("says up to date when the build had nothing to do, and counts the steps of one that failed at step 0", async () => {
    const cases = [
      { script: UP_TO_DATE, lines: ["building", "building: up to date", ""] },
      {
        script: 'echo "[0/2] Re-running CMake..."; echo "CMake Error: no compiler"; exit 2',
        lines: ["building", "building: 0/2 steps in Ns", ""],
        failure: /CMake Error: no compiler\nfailed: building \(whole output in /,
      },
    ];
    for (const { script, lines, failure } of cases) {
      const { stdout, stderr } = await quietlyRun(script);
      assert.deepEqual(stdout.split("\n"), lines, script);
      if (failure) assert.match(stderr, failure);
      else assert.equal(stderr, "");
    }
    // On a terminal, the line that the steps updated ends the same way.
    const { stdout } = await quietlyRun(UP_TO_DATE, { terminal: true });
    assert.equal(stdout.split("\r\x1b[K").at(-1), "building: up to date\r\n");
  });
});
