#!/usr/bin/env node
// Turns the demo data set into what harventa-dev-service serves for a local run:
//   OUT/catalog/{products,releases,announcements}  the manifests, every image as a media/ reference
//   OUT/catalog/media/<sha256>.png                  a placeholder image per reference
//   OUT/packages/<product id>.run                   a small installer per product
//   OUT/library.json                                the demo account's entitlements as library items
// Each Windows build of a release becomes its product's installer program (format, size and
// SHA-256), so the launcher downloads, verifies and runs it; the installer puts a .vst3 bundle
// in $HOME/.vst3.
//   --today                    dates the data set relative to today instead of its own fixed day
//   --full-size-packages DIR   installers of their product's real size, kept in DIR between runs
//                              (full-size-packages.mjs) instead of small ones in OUT/packages
// The output depends only on the input and the day: the same data set gives the same files.
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { crc32, deflateSync } from "node:zlib";
import { fullSizePackages } from "./full-size-packages.mjs";

function usage() {
  console.error("usage: dev-catalog.mjs [--today] [--full-size-packages DIR] [DEMO_DATA_DIR] OUT_DIR");
  process.exit(2);
}
const options = { today: false, fullSizePackages: undefined };
const positional = [];
for (let i = 2; i < process.argv.length; i++) {
  const argument = process.argv[i];
  if (argument === "--today") options.today = true;
  else if (argument === "--full-size-packages" && i + 1 < process.argv.length) options.fullSizePackages = process.argv[++i];
  else if (argument.startsWith("-")) usage();
  else positional.push(argument);
}
if (positional.length < 1 || positional.length > 2) usage();
const out = positional.at(-1);
const source = positional.length === 2 ? positional[0] : join(dirname(fileURLToPath(import.meta.url)), "../libs/harventa-backend/demo-data");

// The demo data set is written as seen on its own day; --today moves every date
// by the whole days since, so that what was new then is new today.
const DEMO_INSTANT = Date.parse("2026-10-23T12:00:00Z");
const DAY_MS = 86_400_000;
const shiftMs = options.today ? Math.floor((Date.now() - DEMO_INSTANT) / DAY_MS) * DAY_MS : 0;
const TIMESTAMP = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/;

function dated(value) {
  if (typeof value === "string") {
    return TIMESTAMP.test(value) ? new Date(Date.parse(value) + shiftMs).toISOString().replace(".000Z", "Z") : value;
  }
  if (Array.isArray(value)) return value.map(dated);
  if (value === null || typeof value !== "object") return value;
  return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, dated(inner)]));
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const readJson = (path) => dated(JSON.parse(readFileSync(path, "utf8")));
const jsonFiles = (folder) =>
  readdirSync(folder)
    .filter((name) => name.endsWith(".json"))
    .sort();

// A PNG of width × height: a diagonal blend between two colours taken from the seed text.
function placeholderPng(seed, width, height) {
  const digest = createHash("sha256").update(seed).digest();
  const from = [digest[0], digest[1], digest[2]];
  const to = [digest[3], digest[4], digest[5]];
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    for (let x = 0; x < width; x++) {
      const t = (x / width + y / height) / 2;
      for (let c = 0; c < 3; c++) raw[row + 1 + x * 3 + c] = Math.round(from[c] + (to[c] - from[c]) * t);
    }
  }
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const check = Buffer.alloc(4);
    check.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, check]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const media = new Map(); // reference → bytes

// Replaces every image reference of the demo data set ("demo/….png") with a media reference.
function withMediaImages(value) {
  if (Array.isArray(value)) return value.map(withMediaImages);
  if (value === null || typeof value !== "object") return value;
  const copy = {};
  for (const [key, inner] of Object.entries(value)) copy[key] = withMediaImages(inner);
  if (typeof copy.reference === "string" && copy.reference.startsWith("demo/") && "alt" in copy) {
    const [width, height] = copy.reference.includes("/icon") ? [128, 128] : [640, 360];
    const png = placeholderPng(copy.reference, width, height);
    const reference = `media/${sha256(png)}.png`;
    media.set(reference, png);
    copy.reference = reference;
  }
  return copy;
}

function installer(product) {
  const bundle = `${product.product_id}.vst3`;
  return [
    "#!/bin/sh",
    `# Installer of ${product.product_id} for local runs: puts its plug-in bundle in the user's VST3 folder.`,
    "set -eu",
    `bundle="$HOME/.vst3/${bundle}"`,
    'mkdir -p "$bundle/Contents/Resources"',
    `printf '%s\\n' '${product.product_id}: a placeholder plug-in of the local run' >"$bundle/Contents/Resources/about.txt"`,
    "exit 0",
    "",
  ].join("\n");
}

const librarySource = { purchase: "purchase", redeem: "coupon", free_claim: "free_claim" };

rmSync(out, { recursive: true, force: true });
for (const folder of ["catalog/products", "catalog/releases", "catalog/announcements", "catalog/media"]) {
  mkdirSync(join(out, folder), { recursive: true });
}

const products = new Map();
for (const name of jsonFiles(join(source, "products"))) {
  const product = withMediaImages(readJson(join(source, "products", name)));
  products.set(product.product_id, product);
  writeFileSync(join(out, "catalog/products", name), `${JSON.stringify(product, null, 2)}\n`);
}

const releases = new Map(jsonFiles(join(source, "releases")).map((name) => [name, readJson(join(source, "releases", name))]));

// A product's real size: that of its latest Windows build.
const realSize = new Map();
for (const release of [...releases.values()].sort((a, b) => a.published_at.localeCompare(b.published_at))) {
  for (const artifact of release.artifacts ?? []) {
    if (artifact.os === "windows") realSize.set(release.product_id, artifact.size_bytes);
  }
}

const installers = new Map(
  [...products.values()].map((product) => [
    product.product_id,
    { file: `${product.product_id}.run`, script: installer(product), size: realSize.get(product.product_id) ?? 0 },
  ]),
);
let packages;
if (options.fullSizePackages) {
  mkdirSync(options.fullSizePackages, { recursive: true });
  packages = fullSizePackages(options.fullSizePackages, installers);
} else {
  mkdirSync(join(out, "packages"));
  packages = new Map();
  for (const [productId, { file, script }] of installers) {
    writeFileSync(join(out, "packages", file), script);
    packages.set(productId, { size: Buffer.byteLength(script), sha256: sha256(script) });
  }
}

for (const [name, release] of releases) {
  const pkg = packages.get(release.product_id);
  for (const artifact of release.artifacts ?? []) {
    if (pkg && artifact.os === "windows") {
      artifact.format = "exe";
      artifact.size_bytes = pkg.size;
      artifact.sha256 = pkg.sha256;
    }
  }
  writeFileSync(join(out, "catalog/releases", name), `${JSON.stringify(release, null, 2)}\n`);
}

for (const name of jsonFiles(join(source, "announcements"))) {
  const announcement = withMediaImages(readJson(join(source, "announcements", name)));
  writeFileSync(join(out, "catalog/announcements", name), `${JSON.stringify(announcement, null, 2)}\n`);
}

for (const [reference, png] of media) writeFileSync(join(out, "catalog", reference), png);

const account = readJson(join(source, "mock/account.json"));
const library = account.entitlements
  .filter((entry) => products.has(entry.product_id))
  .map((entry) => ({
    product_id: entry.product_id,
    site_product_slug: products.get(entry.product_id).site_product_slug ?? entry.product_id,
    state: entry.status === "revoked" ? "revoked" : "active",
    source: librarySource[entry.source] ?? "other",
    granted_at: dated("2026-10-01T09:00:00Z"),
    held: entry.status === "pending_verification",
  }));
writeFileSync(join(out, "library.json"), `${JSON.stringify(library, null, 2)}\n`);
