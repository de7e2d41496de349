// scripts/run-browser is the launcher's xdg-open in make run. What it prints
// about a sign-in follows the real xdg-open's own end, however long that takes,
// and never holds the launcher up; on the run's own virtual display the address
// and the line that approves it from a shell are printed at once.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { until } from "./harness.mjs";

const runBrowser = new URL("../../../scripts/run-browser", import.meta.url).pathname;
const SIGN_IN = "http://127.0.0.1:8787/desktop/authorize?state=abc&redirect_uri=x";
const APPROVE = `     curl -sL '${SIGN_IN}&decision=approve' >/dev/null`;

/**
 * A folder with the run's logs and an xdg-open that records its address and ends with the
 * status the test writes to the file `release`: until then it runs, as a browser kept in the
 * foreground or a search for one that is slow to fail (or until the folder is removed).
 */
async function heldOpener() {
  const folder = await mkdtemp(join(tmpdir(), "hvt-run-browser-"));
  const logs = join(folder, "logs");
  await mkdir(logs);
  await mkdir(join(folder, "bin"));
  await writeFile(
    join(folder, "bin/xdg-open"),
    `#!/bin/sh
echo "opening $1"
while [ ! -s '${folder}/release' ]; do [ -d '${folder}' ] || exit 9; sleep 0.05; done
status=$(cat '${folder}/release')
echo "ending with $status" >&2
exit "$status"
`,
  );
  await chmod(join(folder, "bin/xdg-open"), 0o755);
  const env = { ...process.env, PATH: `${join(folder, "bin")}:${process.env.PATH}`, HARVENTA_RUN_LOGS: logs };
  delete env.HARVENTA_RUN_VIRTUAL_DISPLAY;
  return {
    folder,
    /** run-browser's exit status. */
    open: (url, extra = {}) =>
      new Promise((resolve, reject) => {
        const child = spawn(runBrowser, [url], { env: { ...env, ...extra }, stdio: "ignore" });
        child.once("error", reject);
        child.once("exit", (code) => resolve(code));
      }),
    release: (status) => writeFile(join(folder, "release"), String(status)),
    messages: () => readFile(join(logs, "messages"), "utf8").catch(() => ""),
    browserLog: () => readFile(join(logs, "browser.log"), "utf8").catch(() => ""),
  };
}

describe("scripts/run-browser", () => {
  it("tells of a sign-in by the end of xdg-open, which the launcher does not wait for", async () => {
    const cases = [
      {
        status: 3,
        lines: [
          "run: no browser opens here (xdg-open: exit code 3; BROWSER can name one). To sign in,",
          "     open this address in a browser on this machine, or approve from a shell here with",
          APPROVE,
          `     ${SIGN_IN}`,
        ],
      },
      {
        status: 0,
        lines: [
          "run: xdg-open handed the sign-in page to a browser; where you cannot see it, open this address",
          "     in a browser on this machine:",
          `     ${SIGN_IN}`,
        ],
      },
    ];
    for (const { status, lines } of cases) {
      const opener = await heldOpener();
      try {
        assert.equal(await opener.open(SIGN_IN), 0, "the launcher goes on");
        assert.equal(await opener.messages(), "", "told before xdg-open ended");
        await opener.release(status);
        const told = await until("the sign-in lines", async () => {
          const messages = await opener.messages();
          return messages.includes(SIGN_IN) && messages;
        });
        assert.deepEqual(told.split("\n"), [...lines, ""], `xdg-open ended with ${status}`);
        assert.match(await opener.browserLog(), new RegExp(`^\\$ xdg-open http:\\S+\nopening http:\\S+\nending with ${status}$`, "m"));
      } finally {
        await rm(opener.folder, { recursive: true, force: true });
      }
    }
  });

  it("prints the sign-in address and the line that approves it at once on the run's own virtual display", async () => {
    const opener = await heldOpener();
    try {
      const display = { DISPLAY: ":97", HARVENTA_RUN_VIRTUAL_DISPLAY: ":97" };
      assert.equal(await opener.open(SIGN_IN, display), 0);
      assert.deepEqual((await opener.messages()).split("\n"), [
        "run: to sign in, open this address in a browser on this machine (one on the run's virtual display",
        "     shows in the VNC viewer), or approve from a shell here with",
        APPROVE,
        `     ${SIGN_IN}`,
        "",
      ]);
      // Opened there all the same.
      await opener.release(0);
      await until("xdg-open on the virtual display", async () => (await opener.browserLog()).includes("ending with 0"));
    } finally {
      await rm(opener.folder, { recursive: true, force: true });
    }
  });
});
