// Installer packages of their products' real size, for a local run in which
// progress, speed, pause and resume can be seen. Each package is its installer
// script followed by a payload that the script never reads: bytes of a keystream
// seeded by the product id, so the same product and size give the same file.
// The packages stay in their folder between runs: one is made again only when
// its file is missing or changed, or its script or size is another; the index
// beside the folder keeps their SHA-256, so kept packages are not read again.
import { createCipheriv, createHash } from "node:crypto";
import { closeSync, openSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync, writeSync } from "node:fs";
import { basename, dirname, join } from "node:path";

const CHUNK = 4 * 1024 * 1024;

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function readIndex(path) {
  try {
    const index = JSON.parse(readFileSync(path, "utf8"));
    return index !== null && typeof index === "object" && !Array.isArray(index) ? index : {};
  } catch {
    return {};
  }
}

/** Writes `script` padded to `size` bytes into `file`, through a temporary file; gives its SHA-256. */
function writePackage(file, productId, script, size) {
  const head = Buffer.from(script);
  const keystream = createCipheriv("aes-256-ctr", createHash("sha256").update(productId).digest(), Buffer.alloc(16));
  const zeros = Buffer.alloc(CHUNK);
  const hash = createHash("sha256").update(head);
  const temporary = `${file}.partial`;
  const fd = openSync(temporary, "w", 0o644);
  try {
    writeSync(fd, head);
    for (let left = Math.max(size - head.length, 0); left > 0; left -= CHUNK) {
      const piece = keystream.update(left >= CHUNK ? zeros : zeros.subarray(0, left));
      hash.update(piece);
      writeSync(fd, piece);
    }
  } finally {
    closeSync(fd);
  }
  renameSync(temporary, file);
  return hash.digest("hex");
}

/**
 * Makes `folder` hold one package per entry of `installers` (product id → { file, script, size })
 * and nothing else; gives product id → { size, sha256 }.
 */
export function fullSizePackages(folder, installers) {
  const indexPath = join(dirname(folder), `${basename(folder)}.json`);
  const index = readIndex(indexPath);
  const kept = {};
  const packages = new Map();
  for (const [productId, { file, script, size }] of installers) {
    const path = join(folder, file);
    const recipe = sha256(`${script}\n${size}`);
    const known = index[productId];
    let stat;
    try {
      stat = statSync(path);
    } catch {
      stat = undefined;
    }
    let entry;
    if (known?.file === file && known.recipe === recipe && stat?.size === known.size && stat.mtimeMs === known.mtime_ms) {
      entry = known;
    } else {
      const digest = writePackage(path, productId, script, size);
      const written = statSync(path);
      entry = { file, recipe, size: written.size, mtime_ms: written.mtimeMs, sha256: digest };
    }
    kept[productId] = entry;
    packages.set(productId, { size: entry.size, sha256: entry.sha256 });
  }
  const files = new Set(Object.values(kept).map((entry) => entry.file));
  for (const name of readdirSync(folder)) {
    if (!files.has(name)) rmSync(join(folder, name), { recursive: true, force: true });
  }
  writeFileSync(`${indexPath}.partial`, `${JSON.stringify(kept, null, 2)}\n`);
  renameSync(`${indexPath}.partial`, indexPath);
  return packages;
}
