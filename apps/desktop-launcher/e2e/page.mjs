// The launcher's page as a customer uses it, through WebDriver: screens by
// their hash, buttons by their names, the texts and download cards shown.
import { setTimeout as sleep } from "node:timers/promises";
import { isDeepStrictEqual } from "node:util";
import { until } from "./harness.mjs";

/**
 * Acts on a control until `shown()` gives `wanted`, and gives it. On a loaded machine an action
 * through WebDriver is now and then lost (an option clicked leaves its select as it was), so
 * while the control still shows what it showed before, the action is done again once its share
 * of `timeoutMs` has passed, `attempts` times at most. A control that shows anything else has
 * taken the action and is only waited for: a toggle is pressed again only when read unchanged.
 */
export async function actUntilShown(what, { act, shown, wanted, attempts = 3, timeoutMs = 20_000 }) {
  const deadline = Date.now() + timeoutMs;
  const before = await shown();
  let now = before;
  const shows = async (end) => {
    while (!isDeepStrictEqual((now = await shown()), wanted)) {
      if (Date.now() >= end) return false;
      await sleep(50);
    }
    return true;
  };
  if (isDeepStrictEqual(now, wanted)) return now;
  for (let attempt = 1; attempt <= attempts; attempt += 1) {
    if (attempt > 1) console.error(`# ${what}: still ${JSON.stringify(now)}, acting again (attempt ${attempt} of ${attempts})`);
    await act();
    // Each attempt has an equal share of the time left, the last one all of it.
    if (await shows(Date.now() + (deadline - Date.now()) / (attempts - attempt + 1))) return now;
    if (!isDeepStrictEqual(now, before)) {
      if (await shows(deadline)) return now;
      break;
    }
  }
  throw new Error(`timed out waiting for ${what} (shown: ${JSON.stringify(now)})`);
}

/**
 * Clicks an element in the middle of the view; a toast lying over it is closed
 * first, as a customer would.
 */
export async function press(element) {
  await element.scrollIntoView({ block: "center" });
  await until("the element clear of toasts", () =>
    element.execute((node) => {
      const box = node.getBoundingClientRect();
      const covering = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      const toast = covering?.closest(".hvt-toast");
      if (!toast || node.contains(covering)) return true;
      toast.querySelector("button[aria-label=Chiudi]")?.click();
      return false;
    }),
  );
  await element.click();
}

/** The page of a WebDriver session on the launcher. */
export function pageOf(browser) {
  const xpathText = (text) => (text.includes('"') ? `'${text}'` : `"${text}"`);
  const buttonPath = (name) => `//button[normalize-space(.)=${xpathText(name)} or @aria-label=${xpathText(name)}]`;
  const page = {
    async open(hash) {
      await browser.execute((target) => (window.location.hash = target), hash);
      await until(`the screen ${hash}`, () => browser.execute((target) => window.location.hash === target, hash));
    },
    hash: () => browser.execute(() => window.location.hash),
    text: () => browser.execute(() => document.querySelector("#hvt-main")?.innerText ?? ""),
    async shows(text, timeoutMs) {
      await until(`«${text}» on the screen`, async () => (await page.text()).includes(text), timeoutMs);
    },
    /**
     * Presses the button of that name, inside `within` when given: the first one that can be
     * clicked, looked up again until there is one (the screen being left may still show a
     * button of that name).
     */
    async click(name, within = browser) {
      const target = await until(
        `a button «${name}» to press`,
        async () => {
          for (const button of await within.$$(`.${buttonPath(name)}`)) {
            if (await button.isClickable().catch(() => false)) return button;
          }
          return undefined;
        },
        20_000,
      );
      await press(target);
    },
    /** Chooses the option of that text in the select after `label`, and waits until the select shows it. */
    async choose(label, optionText) {
      const select = await browser.$(`//label[normalize-space(.)=${xpathText(label)}]/following::select[1]`);
      await actUntilShown(`«${optionText}» in the select «${label}»`, {
        act: () => select.selectByVisibleText(optionText),
        shown: () => browser.execute((node) => node.selectedOptions[0]?.textContent, select),
        wanted: optionText,
      });
    },
    toasts: () => browser.execute(() => [...document.querySelectorAll(".hvt-toast__message")].map((node) => node.textContent)),
    async toast(text) {
      const seen = new Set();
      try {
        await until(`the toast «${text}»`, async () => {
          const shown = await page.toasts();
          for (const message of shown) seen.add(message);
          return shown.includes(text);
        });
      } catch (error) {
        error.message += ` (shown: ${[...seen].join(" | ")})`;
        throw error;
      }
    },
    /** The download card of a product as shown: state, phases, percent, notes and buttons. */
    card: (title) =>
      browser.execute((wanted) => {
        const article = [...document.querySelectorAll(".hvt-download")].find(
          (node) => node.querySelector(".hvt-download__link")?.textContent === wanted,
        );
        if (!article) return null;
        return {
          state: article.dataset.state,
          section: article.closest(".hvt-section")?.querySelector(".hvt-section__title")?.textContent,
          phases: [...article.querySelectorAll(".hvt-download__phase")].map((phase) => phase.dataset.status),
          percent: Number.parseInt(article.querySelector(".hvt-download__percent")?.textContent ?? "", 10),
          body: article.querySelector(".hvt-download__body").innerText,
          buttons: [...article.querySelectorAll(".hvt-download__actions button")].map((node) => node.textContent),
        };
      }, title),
    async cardIn(title, state, timeoutMs) {
      return until(`${title} ${state}`, async () => {
        const shown = await page.card(title);
        return shown?.state === state ? shown : undefined;
      }, timeoutMs);
    },
  };
  return page;
}
