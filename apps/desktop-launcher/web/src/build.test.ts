// @vitest-environment node
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
let outDir = "";

beforeAll(async () => {
  outDir = await mkdtemp(join(tmpdir(), "hvt-web-build-"));
  // The test runner's NODE_ENV would otherwise give React's development build.
  const environment = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ root: webRoot, logLevel: "silent", build: { outDir, emptyOutDir: true } });
  } finally {
    process.env.NODE_ENV = environment;
  }
}, 60_000);

afterAll(() => rm(outDir, { recursive: true, force: true }));

/** Bytes of a built asset once compressed as the launcher embeds it. */
async function brotliSize(extension: string): Promise<number> {
  const assets = join(outDir, "assets");
  const name = (await readdir(assets)).find((file) => file.endsWith(extension))!;
  const bytes = await readFile(join(assets, name));
  return brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}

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

  it("ships at most 100 KB of script and 15 KB of stylesheet with Brotli", async () => {
    expect(await brotliSize(".js")).toBeLessThanOrEqual(100_000);
    expect(await brotliSize(".css")).toBeLessThanOrEqual(15_000);
    // Brotli's best quality takes seconds on a busy machine; this checks sizes, not speed.
  }, 60_000);
});
