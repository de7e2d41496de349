import { act, fireEvent, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeReducedMotion, renderWithI18n } from "../testUtils";
import {
  APPEARANCE_STORAGE_KEY,
  DEFAULT_APPEARANCE,
  applyAppearance,
  paletteFor,
  readAppearance,
  saveAppearance,
  useAppearance,
} from "./appearance";
import { AppearancePicker } from "./AppearancePicker";
import { prefersReducedMotion, setMotion, subscribeMotion, useReducedMotion } from "./motion";

afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-palette");
  document.documentElement.removeAttribute("data-motion");
  vi.restoreAllMocks();
});

describe("appearance preference", () => {
  it.each([
    [null, DEFAULT_APPEARANCE],
    ['{"style":"ossidiana","scheme":"light"}', { style: "ossidiana", scheme: "light" }],
    ['{"scheme":"dark","style":"proiezione","size":"xl"}', { style: "proiezione", scheme: "dark" }],
    ["not json", DEFAULT_APPEARANCE],
    ['["officina","light"]', DEFAULT_APPEARANCE],
    ['{"style":"Ossidiana","scheme":"dark"}', DEFAULT_APPEARANCE],
    ['{"style":"officina"}', DEFAULT_APPEARANCE],
    ["null", DEFAULT_APPEARANCE],
  ])("reads %s as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem(APPEARANCE_STORAGE_KEY, stored);
    expect(readAppearance()).toEqual(expected);
  });

  it.each([
    ["ossidiana", "dark", undefined],
    ["ossidiana", "light", "ossidiana-light"],
    ["officina", "dark", "officina"],
    ["officina", "light", "officina-light"],
    ["proiezione", "dark", "proiezione"],
    ["proiezione", "light", "proiezione-light"],
  ] as const)("%s %s has the palette %s", (style, scheme, palette) => {
    expect(paletteFor({ style, scheme })).toBe(palette);
    applyAppearance({ style, scheme });
    expect(document.documentElement.getAttribute("data-palette")).toBe(palette ?? null);
  });

  it("stores exactly style and scheme, dropping members it does not know", () => {
    localStorage.setItem(APPEARANCE_STORAGE_KEY, '{"style":"officina","scheme":"light","extra":1}');
    saveAppearance(readAppearance());
    expect(localStorage.getItem(APPEARANCE_STORAGE_KEY)).toBe('{"style":"officina","scheme":"light"}');
  });

  it("falls back to the default when storage fails, and still applies a choice it cannot store", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readAppearance()).toEqual(DEFAULT_APPEARANCE);
    const { result } = renderHook(() => useAppearance());
    act(() => result.current[1]({ style: "officina", scheme: "dark" }));
    expect(result.current[0]).toEqual({ style: "officina", scheme: "dark" });
    expect(document.documentElement.getAttribute("data-palette")).toBe("officina");
  });
});

describe("AppearancePicker", () => {
  const styles = {
    ossidiana: { label: "Ossidiana", hint: "Vetro scuro." },
    officina: { label: "Officina", hint: "Opaco." },
    proiezione: { label: "Proiezione", hint: "Serif." },
  };

  function Picker() {
    const [value, setValue] = useAppearance();
    return (
      <AppearancePicker
        legend="Aspetto"
        value={value}
        onChange={setValue}
        styles={styles}
        schemes={{ dark: "scuro", light: "chiaro" }}
        defaultLabel="(predefinito)"
      />
    );
  }

  it("lists six options, dark first, each previewing its own palette", () => {
    renderWithI18n(<Picker />);
    const radios = screen.getAllByRole<HTMLInputElement>("radio");
    expect(radios.map((radio) => radio.id)).toEqual([
      "hvt-appearance-ossidiana-dark",
      "hvt-appearance-officina-dark",
      "hvt-appearance-proiezione-dark",
      "hvt-appearance-ossidiana-light",
      "hvt-appearance-officina-light",
      "hvt-appearance-proiezione-light",
    ]);
    expect(radios[0]!.checked).toBe(true);
    expect(screen.getByRole("radio", { name: "Ossidiana · scuro" }).getAttribute("aria-describedby")).toBe(
      "hvt-appearance-ossidiana-dark-hint",
    );
    expect(document.getElementById("hvt-appearance-ossidiana-dark-hint")!.textContent).toBe("Vetro scuro. (predefinito)");
    expect([...document.querySelectorAll(".hvt-appearance__preview")].map((node) => node.getAttribute("data-palette"))).toEqual([
      "ossidiana",
      "officina",
      "proiezione",
      "ossidiana-light",
      "officina-light",
      "proiezione-light",
    ]);
  });

  it("picking an option stores it, sets the root palette and selects that radio", () => {
    renderWithI18n(<Picker />);
    fireEvent.click(screen.getByRole("radio", { name: "Officina · chiaro" }));
    expect(localStorage.getItem(APPEARANCE_STORAGE_KEY)).toBe('{"style":"officina","scheme":"light"}');
    expect(document.documentElement.getAttribute("data-palette")).toBe("officina-light");
    expect(screen.getByRole<HTMLInputElement>("radio", { name: "Officina · chiaro" }).checked).toBe(true);
    expect(document.querySelector(".hvt-appearance__preview")!.getAttribute("data-palette")).toBe("ossidiana");
  });
});

describe("motion preference", () => {
  it.each([
    [null, true, true],
    [null, false, false],
    ["system", true, true],
    ["full", true, false],
    ["reduced", false, true],
    ["whatever", true, true],
  ])("data-motion %s with a system asking %s: reduced %s", (attribute, systemReduces, expected) => {
    const system = fakeReducedMotion(systemReduces);
    if (attribute !== null) setMotion(attribute);
    expect(prefersReducedMotion()).toBe(expected);
    system.restore();
  });

  it("re-renders users of the hook when the system setting or the attribute changes, and unsubscribes", async () => {
    const system = fakeReducedMotion(false);
    const { result, unmount } = renderHook(() => useReducedMotion());
    expect(result.current).toBe(false);
    act(() => system.set(true));
    expect(result.current).toBe(true);
    await act(async () => setMotion("full"));
    expect(result.current).toBe(false);
    unmount();
    expect(system.listeners()).toBe(0);

    const seen: string[] = [];
    const stop = subscribeMotion(() => seen.push("change"));
    stop();
    setMotion("reduced");
    await Promise.resolve();
    expect(seen).toEqual([]);
    system.restore();
  });
});
