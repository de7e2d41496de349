// The customer's road through the page in the real web view, by clicks: the
// launcher built for the loopback dev service with the web account, and the
// launcher on the demo configuration with the demo account.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import {
  commandRecord,
  demoLauncherBinary,
  launch,
  replacePackage,
  startDevService,
  startDriver,
  until,
  useFreshHome,
} from "./harness.mjs";
import { actUntilShown, pageOf, press } from "./page.mjs";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

const plugin = (id) => `#!/bin/sh\nmkdir -p "$HOME/.vst3/${id}.vst3/Contents" && echo ${id} >"$HOME/.vst3/${id}.vst3/Contents/id"\n`;
/**
 * The failed installs, each from its product page to its card on the Downloads
 * screen: the phases, the message and the buttons the card shows. A row with a
 * `demoSwitch` runs on the demo configuration after that switch is turned on.
 */
const FAILED_INSTALLS = [
  {
    journey: "shows a package whose SHA-256 differs from the published one as a failed check",
    product: "demo-brina-delay",
    title: "DEMO Brina Delay",
    phases: ["done", "failed", "next", "next"],
    body: /non corrispondono all'impronta SHA-256 pubblicata/,
    buttons: ["Scarica di nuovo", "Annulla"],
  },
  {
    journey: "shows an installer that fails as a failed installation",
    product: "demo-coro-antico",
    title: "DEMO Coro Antico",
    phases: ["done", "done", "failed", "next"],
    body: /L'installer non è terminato correttamente/,
    buttons: ["Riprova l'installazione", "Annulla"],
  },
  {
    journey: "shows a download whose check fails",
    demoSwitch: "Fai fallire la prossima verifica",
    product: "demo-velluto-comp",
    title: "DEMO Velluto Comp",
    phases: ["done", "failed", "next", "next"],
    buttons: ["Scarica di nuovo", "Annulla"],
  },
];

async function installShowsFailure(page, { product, title, phases, body, buttons }) {
  await page.open(`#/product/${product}`);
  await page.click("Installa");
  await page.open("#/downloads");
  const failed = await page.cardIn(title, "failed");
  assert.deepEqual(failed.phases, phases);
  if (body) assert.match(failed.body, body);
  assert.deepEqual(failed.buttons, buttons);
}

// 64 MB: at 1 MB/s it outlasts the clicks of its journey, which take seconds
// each on a loaded machine; the journey cancels it long before its end.
const SLOW_PACKAGE = `${plugin("demo-velluto-comp")}# ${"padding ".repeat(8_000_000)}\n`;

describe("the customer's road with the web account", () => {
  let service;
  let home;
  let driver;
  let app;
  let page;

  const start = async () => {
    app = await launch(driver, { args: ["--service-port", String(service.port)] });
    page = pageOf(app.browser);
    await until("the first render", () => app.browser.execute(() => performance.getEntriesByName("hvt:app-ready").length === 1));
  };
  const restart = async () => {
    await app.end();
    await start();
  };

  before(async () => {
    home = await useFreshHome();
    service = await startDevService({
      async prepare(folder) {
        await replacePackage(folder, "demo-velluto-comp", SLOW_PACKAGE);
        await replacePackage(folder, "demo-coro-antico", "#!/bin/sh\nexit 1\n");
        const tampered = plugin("demo-brina-delay");
        await replacePackage(folder, "demo-brina-delay", tampered, { digest: sha256(`${tampered}# changed\n`) });
      },
    });
    driver = await startDriver();
    await start();
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
    await service?.stop();
    await home?.restore();
  });

  it("signs in through the site's authorize page and opens the library", async () => {
    await page.open("#/account");
    await page.shows("Accedi al tuo account HARVENTA");
    await page.click("Accedi con il browser");
    await until("the library", async () => (await page.hash()) === "#/library");
    await page.toast("Accesso completato.");
    await page.shows("Pronti da installare (");
    assert.ok((await page.text()).includes("DEMO Faro EQ"));
  });

  it("downloads a product to the installed state with its plug-in found", async () => {
    await page.open("#/product/demo-faro-eq");
    await page.click("Installa");
    await page.toast("Download di DEMO Faro EQ avviato.");
    await page.open("#/downloads");
    const done = await page.cardIn("DEMO Faro EQ", "completed");
    assert.deepEqual(done.phases, ["done", "done", "done", "done"]);
    assert.match(done.body, /Integrità verificata e plugin VST3 trovato/);
    assert.equal(done.section, "Terminati (1)");
    await page.toast("DEMO Faro EQ è installato: lo trovi nella tua DAW.");
    assert.deepEqual(await readdir(join(home.path, ".vst3")), ["demo-faro-eq.vst3"]);
  });

  it("keeps a plug-in that its installer put in place, saying that it may not uninstall it", async () => {
    await page.open("#/product/demo-faro-eq");
    await page.click("Disinstalla");
    const dialog = await app.browser.$("dialog[open]");
    await dialog.waitForDisplayed();
    assert.match(await dialog.getText(), /^Disinstallare DEMO Faro EQ\?/);
    await page.click("Disinstalla", dialog);
    await page.toast("Operazione non consentita.");
    assert.deepEqual(await readdir(join(home.path, ".vst3")), ["demo-faro-eq.vst3"]);
  });

  it("pauses, resumes and cancels a download held to 1 MB per second, its progress never going back nor whole before the end", async () => {
    await page.open("#/settings");
    await page.choose("Limite di banda", "1 MB al secondo");
    await page.toast("Impostazioni salvate.");
    await page.open("#/product/demo-velluto-comp");
    await page.click("Installa");
    await page.open("#/downloads");
    const seen = [];
    const sample = async () => {
      const shown = await page.card("DEMO Velluto Comp");
      if (Number.isFinite(shown?.percent)) seen.push(shown.percent);
      return shown;
    };
    await until("some bytes", async () => (await sample())?.percent > 1);
    await page.click("Pausa: DEMO Velluto Comp");
    const paused = await page.cardIn("DEMO Velluto Comp", "paused");
    assert.match(paused.body, /Riprendi continua da/);
    assert.deepEqual(paused.buttons, ["Riprendi", "Annulla"]);
    // The page reads no list while nothing runs: the launcher's own list tells
    // whether bytes still come. Running, 1.5 MB would come in this time.
    const bytesDone = async () =>
      (await commandRecord(app.browser, "list_downloads")).find((task) => task.product_id === "demo-velluto-comp").bytes_done;
    const pausedAt = await bytesDone();
    await sleep(1_500);
    assert.equal(await bytesDone(), pausedAt, "bytes came while paused");
    const held = (await sample()).percent;
    assert.equal(held, paused.percent, "progress moved while paused");
    await page.click("Riprendi: DEMO Velluto Comp");
    await page.cardIn("DEMO Velluto Comp", "downloading");
    await until("more bytes after resuming", async () => (await sample())?.percent > held);
    await page.click("Annulla: DEMO Velluto Comp");
    // A cancelled download leaves the list, its partial file with it.
    await until("the cancelled download gone", async () => (await page.card("DEMO Velluto Comp")) === null);
    assert.deepEqual(seen, [...seen].sort((a, b) => a - b), `progress went back: ${seen}`);
    assert.ok(seen.every((percent) => percent < 100), `claimed the whole file: ${seen}`);
    await page.open("#/settings");
    await page.choose("Limite di banda", "Nessun limite");
    // The toast of the limit set above may still be shown: the launcher's settings tell.
    await until("no bandwidth limit", async () => (await commandRecord(app.browser, "get_settings")).bandwidth_limit_kbps === 0);
  });

  for (const failure of FAILED_INSTALLS.filter((row) => !row.demoSwitch)) {
    it(failure.journey, () => installShowsFailure(page, failure));
  }

  it("keeps the channel, the bandwidth limit and the motion preference over a restart", async () => {
    await page.open("#/settings");
    const beta = await app.browser.$("//label[normalize-space(.)='Beta']");
    await actUntilShown("the question before Beta", {
      act: () => press(beta),
      shown: () => app.browser.execute(() => document.querySelector("dialog[open]") !== null),
      wanted: true,
    });
    await page.click("Passa a Beta");
    await page.toast("Impostazioni salvate.");
    await page.choose("Limite di banda", "10 MB al secondo");
    // The toast of the channel may still be shown: the launcher's settings tell when this one is kept.
    await until("the bandwidth limit kept", async () => (await commandRecord(app.browser, "get_settings")).bandwidth_limit_kbps === 80000);
    const reduced = await app.browser.$("//label[normalize-space(.)='Riduci le animazioni']");
    await actUntilShown("reduced motion", {
      act: () => press(reduced),
      shown: () => app.browser.execute(() => document.documentElement.dataset.motion ?? null),
      wanted: "reduced",
      timeoutMs: 30_000,
    });
    await restart();
    await page.open("#/settings");
    await page.shows("Canale delle versioni");
    const shown = await app.browser.execute(() => ({
      channel: document.querySelector("input[name=channel]:checked")?.value,
      motion: document.querySelector("input[name=motion]:checked")?.value,
      bandwidth: [...document.querySelectorAll("select")].map((select) => select.selectedOptions[0].textContent),
      attribute: document.documentElement.dataset.motion,
    }));
    assert.deepEqual(shown, { channel: "beta", motion: "on", bandwidth: ["10 MB al secondo"], attribute: "reduced" });
  });

  it("signs out", async () => {
    await page.open("#/account");
    await page.click("Esci");
    await page.toast("Sei uscito dall'account.");
    await page.shows("Accedi al tuo account HARVENTA");
  });

  it("shows the cached catalog while the service is out", async () => {
    await service.stop();
    await restart();
    await page.open("#/catalog");
    await until("the outage notice", async () => /Sei offline|Servizio non raggiungibile/.test(await app.browser.execute(() => document.querySelector(".hvt-main__header")?.innerText ?? "")));
    await until("the cached products", () => app.browser.execute(() => document.querySelectorAll(".hvt-product-card").length > 0));
    const origin = await app.browser.execute(() => document.querySelector("[data-catalog-origin]")?.dataset.catalogOrigin);
    assert.equal(origin, "cache");
  });
});

describe("the demo account in the development build", () => {
  let home;
  let driver;
  let app;
  let page;

  before(async () => {
    home = await useFreshHome();
    driver = await startDriver();
    app = await launch(driver, { binary: demoLauncherBinary });
    page = pageOf(app.browser);
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
    await home?.restore();
  });

  /** Turns a switch of the demo tools on or off and waits until the page shows it so. */
  async function flip(name, on) {
    await page.open("#/demo");
    const toggle = await app.browser.$(`//button[@role="switch"][@aria-labelledby=//span[normalize-space(.)="${name}"]/@id]`);
    await actUntilShown(`«${name}» ${on ? "on" : "off"}`, {
      act: () => press(toggle),
      shown: () => toggle.getAttribute("aria-checked"),
      wanted: String(on),
      timeoutMs: 30_000,
    });
  }

  it("offers the demo tools and signs in the simulated account", async () => {
    await page.open("#/account");
    await page.shows("In questa build l'accesso è simulato");
    assert.ok((await app.browser.execute(() => document.querySelector(".hvt-nav__bottom")?.innerText ?? "")).includes("Strumenti demo"));
    await page.click("Accedi con il browser");
    await until("the library", async () => (await page.hash()) === "#/library");
    await page.toast("Accesso simulato completato.");
  });

  it("claims a free product into the library", async () => {
    await page.open("#/product/demo-eco-free");
    await page.click("Ottieni gratis");
    await page.toast("DEMO Eco Free aggiunto alla tua libreria.");
    await page.open("#/library");
    await page.shows("Ottenuto gratis");
  });

  it("uninstalls a product after a confirmation", async () => {
    await page.open("#/product/demo-velluto-comp");
    await page.click("Disinstalla");
    const dialog = await app.browser.$("dialog[open]");
    await dialog.waitForDisplayed();
    await page.click("Disinstalla", dialog);
    await page.toast("DEMO Velluto Comp disinstallato (simulato).");
    await until("the install button", async () => (await page.text()).includes("Installa"));
  });

  it("shows a download that the network breaks off, then resumes it to the end", async () => {
    await flip("Fai fallire il prossimo download", true);
    await page.open("#/product/demo-eco-free");
    await page.click("Installa");
    await page.open("#/downloads");
    const failed = await page.cardIn("DEMO Eco Free", "failed");
    assert.deepEqual(failed.phases, ["failed", "next", "next", "next"]);
    assert.ok(failed.percent >= 39 && failed.percent <= 40, `stopped at ${failed.percent} %`);
    assert.match(failed.body, /Connessione interrotta/);
    assert.deepEqual(failed.buttons, ["Riprendi", "Annulla"]);
    await page.click("Riprendi: DEMO Eco Free");
    const done = await page.cardIn("DEMO Eco Free", "completed");
    assert.match(done.body, /Simulazione completata/);
    await page.toast("DEMO Eco Free installato (simulato).");
  });

  for (const failure of FAILED_INSTALLS.filter((row) => row.demoSwitch)) {
    it(failure.journey, async () => {
      await flip(failure.demoSwitch, true);
      await installShowsFailure(page, failure);
    });
  }

  it("shows the offline and the server-error states until they pass", async () => {
    const header = () => app.browser.execute(() => document.querySelector(".hvt-main__header")?.innerText ?? "");
    await flip("Simula l'assenza di rete", true);
    await until("the offline notice", async () => (await header()).includes("Sei offline"));
    await flip("Simula l'assenza di rete", false);
    await flip("Simula un errore del server", true);
    await until("the server notice", async () => (await header()).includes("Servizio non raggiungibile"));
    await page.open("#/");
    await page.shows("Il server non risponde. Riprova tra poco.");
    await flip("Simula un errore del server", false);
    await page.open("#/");
    await until("the home screen again", async () => (await page.text()).includes("Novità HARVENTA"));
    assert.equal(await header(), "");
  });
});
