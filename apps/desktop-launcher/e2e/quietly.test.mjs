// scripts/quietly runs make run's build with its output in a log. Sent to a
// file or a pipe (no terminal to rewrite a line on), it still shows that a long
// build goes on: the steps counted at every tenth step and at the end.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { promisify } from "node:util";

const quietly = new URL("../../../scripts/quietly", import.meta.url).pathname;

describe("scripts/quietly", () => {
  it("prints the steps counted at every tenth step and at the end when its output is no terminal", async () => {
    const folder = await mkdtemp(join(tmpdir(), "hvt-quietly-"));
    try {
      const log = join(folder, "make.log");
      const steps = 'for step in $(seq 25); do echo "[$step/25] compiling $step.cpp"; done';
      const { stdout } = await promisify(execFile)(quietly, [log, "building", "bash", "-c", steps]);
      assert.deepEqual(stdout.replace(/\d+s$/gm, "Ns").split("\n"), [
        "building",
        "building: 10/25 steps, Ns",
        "building: 20/25 steps, Ns",
        "building: 25/25 steps in Ns",
        "",
      ]);
      assert.match(await readFile(log, "utf8"), /^\[1\/25\] compiling 1\.cpp\n[^]*^\[25\/25\] compiling 25\.cpp$/m);
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });
});
