import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { I18nProvider, useI18n } from "./I18nProvider";
import { MessageSyntaxError } from "./messageFormat";
import { sharedMessages } from "./sharedMessages";
import { createTranslator, DEFAULT_LOCALE, makeTranslator } from "./translator";

const unit = (value: number, unitName: string, digits: number) =>
  new Intl.NumberFormat("it-IT", { style: "unit", unit: unitName, unitDisplay: "short", maximumFractionDigits: digits }).format(
    value,
  );

describe("Translator", () => {
  const translator = createTranslator({ "launcher.hello": "Ciao {nome}", "ui.action.retry": "Di nuovo" });

  it("answers a missing key with the key itself", () => {
    expect(translator.t("no.such.key")).toBe("no.such.key");
    expect(translator.has("no.such.key")).toBe(false);
    expect(translator.has("toString")).toBe(false);
    expect(translator.t("toString")).toBe("toString");
  });

  it("lays the given dictionary over the shared one", () => {
    expect(translator.locale).toBe(DEFAULT_LOCALE);
    expect(translator.t("launcher.hello", { nome: "Ada" })).toBe("Ciao Ada");
    expect(translator.t("ui.action.retry")).toBe("Di nuovo");
    expect(translator.t("ui.action.close")).toBe("Chiudi");
  });

  it("chooses the plural of the shared list count, =0 before the category", () => {
    expect([0, 1, 5].map((count) => translator.t("ui.list.count", { count }))).toEqual([
      "Nessun elemento",
      "1 elemento",
      "5 elementi",
    ]);
  });

  it("throws a malformed message's syntax error at the first use of its key", () => {
    const broken = makeTranslator({ bad: "{n, plural, one {a}}" }, "it-IT");
    expect(broken.has("bad")).toBe(true);
    expect(() => broken.t("bad")).toThrow(MessageSyntaxError);
  });

  it.each([
    [0, unit(0, "byte", 0)],
    [999, unit(999, "byte", 0)],
    [1000, unit(1, "kilobyte", 1)],
    [1_500_000, unit(1.5, "megabyte", 1)],
    [1_234_567_890, unit(1.234567890, "gigabyte", 1)],
    [1e15, unit(1000, "terabyte", 1)],
    [2.5e18, unit(2_500_000, "terabyte", 1)],
  ])("bytes(%d) is %s", (value, expected) => {
    expect(translator.bytes(value)).toBe(expected);
  });

  it("formats instant texts and milliseconds in its time zone", () => {
    const utc = makeTranslator({}, "it-IT", "UTC");
    const instant = "2026-10-23T12:00:00Z";
    const ms = Date.parse(instant);
    const expectedDate = new Intl.DateTimeFormat("it-IT", { dateStyle: "medium", timeZone: "UTC" }).format(ms);
    const expectedDateTime = new Intl.DateTimeFormat("it-IT", {
      dateStyle: "medium",
      timeStyle: "short",
      timeZone: "UTC",
    }).format(ms);
    expect(utc.date(instant)).toBe(expectedDate);
    expect(utc.date(ms)).toBe(expectedDate);
    expect(utc.dateTime(instant)).toBe(expectedDateTime);
    // Given options replace the defaults whole.
    expect(utc.dateTime(instant, { hour: "2-digit" })).toBe(
      new Intl.DateTimeFormat("it-IT", { hour: "2-digit", timeZone: "UTC" }).format(ms),
    );
    expect(utc.number(0.25, { style: "percent" })).toBe(new Intl.NumberFormat("it-IT", { style: "percent" }).format(0.25));
  });
});

describe("sharedMessages", () => {
  it("holds messages under dotted keys, every one of which parses", () => {
    const translator = makeTranslator(sharedMessages, "it-IT");
    const keys = Object.keys(sharedMessages);
    for (const key of keys) {
      expect(key).toMatch(/^[a-z0-9_]+(\.[a-z0-9_]+)+$/);
      expect(() => translator.t(key), key).not.toThrow();
    }
  });

  it("keeps the placeholders of the three reasons that carry a field", () => {
    const translator = createTranslator({});
    expect(translator.t("product.reason.no_build_for_os", { os: "macOS" })).toBe("Non esiste una versione per macOS.");
    expect(translator.t("product.reason.architecture_not_supported", { arch: "arm64" })).toBe(
      "Non esiste una versione per processori arm64.",
    );
    expect(translator.t("product.reason.os_too_old", { required: "10.0.19045" })).toBe(
      "Richiede la versione 10.0.19045 o successiva del sistema operativo.",
    );
    const withPlaceholders = Object.keys(sharedMessages).filter(
      (key) => key.startsWith("product.reason.") && sharedMessages[key]!.includes("{"),
    );
    expect(withPlaceholders).toEqual([
      "product.reason.no_build_for_os",
      "product.reason.architecture_not_supported",
      "product.reason.os_too_old",
    ]);
  });
});

describe("useI18n", () => {
  it("reads the translator of the provider above", () => {
    function Retry() {
      return <span>{useI18n().t("ui.action.retry")}</span>;
    }
    render(
      <I18nProvider translator={createTranslator({})}>
        <Retry />
      </I18nProvider>,
    );
    expect(screen.getByText("Riprova")).toBeTruthy();
  });

  it("refuses to work without a provider", () => {
    function Orphan() {
      useI18n();
      return null;
    }
    const quiet = console.error;
    console.error = () => {};
    try {
      expect(() => render(<Orphan />)).toThrow("useI18n() needs an <I18nProvider> above it");
    } finally {
      console.error = quiet;
    }
  });
});
