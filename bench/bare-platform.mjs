// What the page benchmarks share: the launcher measured beside the bare WebKitGTK
// program (harventa-bare-webview, showing the same built page with the launcher's
// recorded answers), the wait for the page at rest, and the resident memory of a
// program and of the web view's processes below it.
import { mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { commandRecord, launch, until } from "../apps/desktop-launcher/e2e/harness.mjs";

const distDir = fileURLToPath(new URL("../apps/desktop-launcher/dist", import.meta.url));
const bareBinary = join(process.env.HVT_BUILD_DIR ?? "", "apps/desktop-launcher/harventa-bare-webview");

const readText = (path) => readFile(path, "utf8").catch(() => undefined);

async function residentKiB(pid) {
  const kib = (await readText(`/proc/${pid}/status`))?.match(/VmRSS:\s+(\d+)/)?.[1];
  if (kib === undefined) throw new Error(`no resident memory of process ${pid}`);
  return Number(kib);
}

/** Resident memory in KiB of a process and, summed, of every process below it (the web view's). */
export async function residentMemory(pid) {
  const parents = new Map();
  for (const entry of await readdir("/proc")) {
    const stat = /^\d+$/.test(entry) ? await readText(`/proc/${entry}/stat`) : undefined;
    if (stat) parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
  }
  const below = (root) => [...parents].filter(([, parent]) => parent === root).flatMap(([child]) => [child, ...below(child)]);
  const webView = below(pid);
  if (webView.length === 0) throw new Error(`no web view processes below process ${pid}`);
  const children = await Promise.all(webView.map(residentKiB));
  return { host: await residentKiB(pid), webView: children.reduce((sum, kib) => sum + kib, 0) };
}

/**
 * Waits (at most 60 s) until the page in `browser` is at rest, the state that --trace-startup
 * calls "page settled": loaded with its fonts and the images in view, no region loading
 * (`aria-busy`), and painted so.
 */
export function untilAtRest(browser, what) {
  const atRest = () =>
    browser.execute(async () => {
      const inView = (image) => {
        const box = image.getBoundingClientRect();
        return box.bottom > 0 && box.right > 0 && box.top < innerHeight && box.left < innerWidth;
      };
      const settled = () =>
        document.readyState === "complete" &&
        document.fonts.status === "loaded" &&
        document.querySelector('[aria-busy="true"]') === null &&
        Array.from(document.images).every((image) => image.complete || !inView(image));
      if (!settled()) return false;
      await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
      return settled();
    });
  return until(`${what} at rest`, atRest, 60_000);
}

const DEFAULT_QUERY = { text: "", kinds: [], os: [], formats: [], categories: [], license: [], sort: "newest" };

/** The commands that the screens read, with their arguments; product pages show `productId`. */
const screenReads = (productId) => ({
  get_app_info: [], get_session: [], get_settings: [], get_dev_state: [], list_downloads: [], get_catalog_status: [],
  refresh_catalog: [], get_home: [], get_catalog: [DEFAULT_QUERY], get_product: [{ product_id: productId }],
  get_product_actions: [{ product_id: productId }], get_library: [], list_announcements: [],
});

/** The answers of the launcher in `browser` to each command that the screens read, as JSON texts. */
async function recordAnswers(browser, productId) {
  const answers = {};
  for (const [command, args] of Object.entries(screenReads(productId))) {
    answers[command] = JSON.stringify(await commandRecord(browser, command, ...args));
  }
  return answers;
}

/** The invoke function of the bare window: the launcher's answers, parsed at each call as the shell's are. */
function bridgeScript(answers) {
  return `Object.defineProperty(window, "__HARVENTA__", { value: Object.freeze({ invoke: (command) => {
    const answers = ${JSON.stringify(answers)};
    return Object.hasOwn(answers, command) ? Promise.resolve(JSON.parse(answers[command])) : Promise.reject("not recorded: " + command);
  } }) });`;
}

/** Starts the bare program in a session of `driver`, answering `answers` and serving the media of `mediaDir`. */
async function launchBare(driver, answers, mediaDir) {
  const work = await mkdtemp(join(tmpdir(), "hvt-bench-bare-"));
  const script = join(work, "bridge.js");
  await writeFile(script, bridgeScript(answers));
  try {
    const bare = await launch(driver, { binary: bareBinary, args: [distDir, mediaDir, script] });
    return {
      ...bare,
      async end() {
        await bare.end();
        await rm(work, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(work, { recursive: true, force: true });
    throw error;
  }
}

/** What `steps` give; their failure names `program`. */
async function naming(program, steps) {
  try {
    return await steps();
  } catch (error) {
    throw new Error(`${program}: ${error.message}`, { cause: error });
  }
}

/**
 * Measures the launcher against the dev service `service` (after `prepare`), records its
 * answers to what the screens read, then measures the bare program showing the same page with
 * those answers (by `measureBare`, `measure` when not given): `{ launcher, bare }`. A failure
 * of either names its program.
 */
export async function besideBare(driver, service, { productId, prepare, measure, measureBare = measure }) {
  const app = await launch(driver, { args: ["--service-port", String(service.port)] });
  let launcher;
  let answers;
  try {
    launcher = await naming("the launcher", async () => {
      await prepare?.(app);
      return measure(app);
    });
    answers = await recordAnswers(app.browser, productId);
  } finally {
    await app.end();
  }
  const bare = await launchBare(driver, answers, join(service.folder, "catalog/media"));
  try {
    return { launcher, bare: await naming("the bare web view", () => measureBare(bare)) };
  } finally {
    await bare.end();
  }
}
