// The stylesheet in the real web view: tokens on the root, palettes, and
// reduced motion stopping every animation.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch, startDriver } from "./harness.mjs";

/**
 * Adds an element with the given classes under `parent` (a selector), inside a
 * block of the class `wrapper` when given, and returns its computed values.
 */
function probe(browser, { parent = "#root", wrapper, classes, properties, palette, motion, rootPalette }) {
  return browser.execute(
    (parentSelector, wrapperClass, className, names, paletteName, motionValue, rootPaletteName) => {
      const root = document.documentElement;
      if (motionValue === null) root.removeAttribute("data-motion");
      else root.setAttribute("data-motion", motionValue);
      if (rootPaletteName === null) root.removeAttribute("data-palette");
      else root.setAttribute("data-palette", rootPaletteName);
      const element = document.createElement("div");
      element.className = className;
      if (paletteName !== null) element.setAttribute("data-palette", paletteName);
      const holder = wrapperClass === null ? element : document.createElement("div");
      if (wrapperClass !== null) {
        holder.className = wrapperClass;
        holder.append(element);
      }
      document.querySelector(parentSelector).append(holder);
      const style = getComputedStyle(element);
      // The web view escapes "#" inside custom property values.
      const values = Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name).trim().replaceAll("\\", "")]));
      const running = element.getAnimations().filter((animation) => animation.playState === "running").length;
      holder.remove();
      return { ...values, running };
    },
    parent,
    wrapper ?? null,
    classes,
    properties,
    palette ?? null,
    motion ?? null,
    rootPalette ?? null,
  );
}

describe("the stylesheet in the web view", () => {
  let driver;
  let app;
  let browser;

  before(async () => {
    driver = await startDriver();
    app = await launch(driver);
    browser = app.browser;
    await browser.waitUntil(() => browser.execute(() => document.querySelector("#root footer") !== null), {
      timeout: 15_000,
      timeoutMsg: "the page did not render",
    });
  });

  after(async () => {
    await app?.end();
    await driver?.stop();
  });

  it("applies the base palette's tokens to the page", async () => {
    const page = await browser.execute(() => {
      const root = getComputedStyle(document.documentElement);
      const body = getComputedStyle(document.body);
      return {
        accent: root.getPropertyValue("--hvt-color-accent").trim(),
        scheme: root.colorScheme,
        background: body.backgroundColor,
        text: body.color,
        fontSize: body.fontSize,
      };
    });
    assert.deepEqual(page, {
      accent: "#d7192d",
      scheme: "dark",
      background: "rgb(10, 10, 12)",
      text: "rgb(243, 243, 245)",
      fontSize: "15px",
    });
  });

  it("re-colours and re-shapes with the root's palette, and ignores an unknown one", async () => {
    const button = { classes: "hvt-button hvt-button--primary", properties: ["border-radius", "background-color", "--hvt-glass-filter-1"] };
    assert.deepEqual(await probe(browser, { ...button, parent: "[data-theme=launcher]" }), {
      "border-radius": "999px",
      "background-color": "rgb(215, 25, 45)",
      "--hvt-glass-filter-1": "url(#hvt-refract) blur(14px) saturate(1.7) brightness(1.08)",
      running: 0,
    });
    assert.deepEqual(await probe(browser, { ...button, parent: "[data-theme=launcher]", rootPalette: "officina-light" }), {
      "border-radius": "7px",
      "background-color": "rgb(200, 16, 46)",
      "--hvt-glass-filter-1": "none",
      running: 0,
    });
    assert.deepEqual(await probe(browser, { ...button, parent: "[data-theme=launcher]", rootPalette: "Officina" }), {
      "border-radius": "999px",
      "background-color": "rgb(215, 25, 45)",
      "--hvt-glass-filter-1": "url(#hvt-refract) blur(14px) saturate(1.7) brightness(1.08)",
      running: 0,
    });
  });

  it("gives a preview its own palette's tokens and the page's for what that palette leaves unset", async () => {
    const preview = {
      classes: "hvt-appearance__preview",
      properties: ["background-color", "--hvt-radius-lg", "--hvt-shadow-1", "--hvt-art-glow-opacity"],
      rootPalette: "proiezione-light",
    };
    assert.deepEqual(await probe(browser, { ...preview, palette: "officina" }), {
      "background-color": "rgb(14, 15, 17)",
      "--hvt-radius-lg": "8px",
      "--hvt-shadow-1": "0 1px 2px #2a1f141f",
      "--hvt-art-glow-opacity": ".55",
      running: 0,
    });
    assert.deepEqual(await probe(browser, { ...preview, palette: "ossidiana" }), {
      "background-color": "rgb(10, 10, 12)",
      "--hvt-radius-lg": "14px",
      "--hvt-shadow-1": "0 1px 2px #00000080",
      "--hvt-art-glow-opacity": ".7",
      running: 0,
    });
  });

  it("runs animations with full motion and stops every one when motion is reduced", async () => {
    const cases = [
      ["hvt-spinner", "#root", "animation-duration"],
      ["hvt-page", "#root", "animation-duration", "hvt-main"],
      ["hvt-skeleton", "#root", "animation-duration"],
      ["hvt-toast", "#root", "animation-duration"],
    ];
    for (const [classes, parent, property, wrapper] of cases) {
      const full = await probe(browser, { classes, parent, wrapper, properties: [property], motion: "full" });
      const reduced = await probe(browser, { classes, parent, wrapper, properties: [property], motion: "reduced" });
      assert.notEqual(full[property], "0s", classes);
      assert.equal(full.running, 1, `${classes} runs with full motion`);
      assert.deepEqual(reduced, { [property]: "0s", running: 0 }, `${classes} under reduced motion`);
    }
    const thumb = await probe(browser, { classes: "hvt-switch__thumb", properties: ["transition-duration"], motion: "reduced" });
    assert.equal(thumb["transition-duration"], "0s");
  });

  it("reports whether the web view refracts through the filter of tier-1 glass", async (t) => {
    const support = await browser.execute(() => ({
      refraction: CSS.supports("backdrop-filter", "url(#hvt-refract) blur(14px)"),
      blur: CSS.supports("backdrop-filter", "blur(14px)"),
    }));
    t.diagnostic(`backdrop-filter: blur ${support.blur}, refraction filter ${support.refraction}`);
    assert.equal(support.blur, true);
  });
});
