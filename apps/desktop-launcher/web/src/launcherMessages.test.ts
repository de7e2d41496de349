import { describe, expect, it } from "vitest";
import { parseMessage, sharedMessages } from "@harventa/ui";
import { launcherTranslator } from "./bootstrap";
import { launcherMessages } from "./launcherMessages";

describe("the launcher dictionary", () => {
  it("holds only launcher keys, none of them shared, each a valid message", () => {
    for (const [key, text] of Object.entries(launcherMessages)) {
      expect(key).toMatch(/^launcher\.[a-z_]+\.[a-z0-9_]+$/);
      expect(Object.hasOwn(sharedMessages, key)).toBe(false);
      expect(() => parseMessage(text)).not.toThrow();
    }
  });

  it.each([
    [0, "Nessun prodotto"],
    [1, "1 prodotto"],
    [1000, "1.000 prodotti"],
  ])("counts %d results as «%s»", (count, text) => {
    expect(launcherTranslator.t("launcher.catalog.results", { count })).toBe(text);
  });

  it("joins a group and its count with a middle dot, and shows a composed key it lacks as the key", () => {
    expect(launcherTranslator.t("launcher.library.filter_count", { label: "Installati", count: 3 })).toBe("Installati · 3");
    expect(launcherTranslator.t("launcher.settings.build_nightly")).toBe("launcher.settings.build_nightly");
    expect(launcherTranslator.t("error.offline")).toBe("Sei offline. Riprova quando torna la connessione.");
  });
});
