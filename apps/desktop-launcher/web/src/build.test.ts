// @vitest-environment node
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
let outDir = "";

beforeAll(async () => {
  outDir = await mkdtemp(join(tmpdir(), "hvt-web-build-"));
  await build({ root: webRoot, logLevel: "silent", build: { outDir, emptyOutDir: true } });
}, 60_000);

afterAll(() => rm(outDir, { recursive: true, force: true }));

describe("the built page", () => {
  it("is an entry page, one script and one stylesheet", async () => {
    expect(await readdir(outDir)).toEqual(["assets", "index.html"]);
    const assets = await readdir(join(outDir, "assets"));
    expect(assets).toHaveLength(2);
    expect(assets.filter((name) => /^index-[\w-]{8}\.js$/.test(name))).toHaveLength(1);
    expect(assets.filter((name) => /^index-[\w-]{8}\.css$/.test(name))).toHaveLength(1);
  });

  it("loads the script and the stylesheet by address and holds no inline script or style", async () => {
    const html = await readFile(join(outDir, "index.html"), "utf8");
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0]![1]).toMatch(/type="module" crossorigin src="\/assets\/index-[\w-]{8}\.js"/);
    expect(scripts[0]![2]).toBe("");
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]{8}\.css">/);
    expect(html).not.toMatch(/<style|\sstyle=|<link rel="(icon|modulepreload)"/);
    expect(html).toMatch(/<html lang="it">/);
    expect(html).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
  });
});
