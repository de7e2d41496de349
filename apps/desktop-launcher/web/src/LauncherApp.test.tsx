import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { I18nProvider, ToastProvider } from "@harventa/ui";
import { appInfo, catalogStatus, devState, settings } from "@harventa/ui/test-fixtures";
import { launcherTranslator, mountLauncher } from "./bootstrap";
import { APP_READY_MARK, LauncherApp } from "./LauncherApp";

/** The native side as the page's invoke bridge sees it, answering the start calls. */
const ANSWERS: Record<string, unknown> = {
  get_app_info: appInfo(),
  get_session: { state: "signed_out", simulated: false },
  get_settings: settings(),
  get_dev_state: devState(),
  list_downloads: [],
  get_catalog_status: catalogStatus(),
};
const nativeSide = async (command: string) => {
  if (Object.hasOwn(ANSWERS, command)) return ANSWERS[command];
  throw { code: "not_found", retryable: false, issues: [] };
};

const renderApp = () =>
  render(
    <I18nProvider translator={launcherTranslator}>
      <ToastProvider>
        <LauncherApp />
      </ToastProvider>
    </I18nProvider>,
  );

beforeEach(() => performance.clearMarks());
afterEach(() => {
  delete window.__HARVENTA__;
});

describe("LauncherApp", () => {
  it("shows the shell with the version line once the application information arrives", async () => {
    window.__HARVENTA__ = { invoke: nativeSide };
    renderApp();
    expect(await screen.findByText("Versione 1.0.1 · build release")).toBeTruthy();
    expect(document.querySelector(".hvt-nav__name")!.textContent).toBe("HARVENTA DESKTOP");
  });

  it("shows the internal error's text when the shell refuses the start calls", async () => {
    window.__HARVENTA__ = { invoke: () => Promise.reject("command get_app_info not allowed") };
    renderApp();
    await screen.findAllByRole("alert");
    const toasts = [...document.querySelectorAll(".hvt-toast__message")].map((toast) => toast.textContent);
    expect(toasts).toEqual(["Errore interno dell'applicazione."]);
    expect(document.querySelector(".hvt-nav__footer")).toBeNull();
  });

  it("sets the ready mark once, however often it mounts", async () => {
    window.__HARVENTA__ = { invoke: nativeSide };
    const first = renderApp();
    first.unmount();
    renderApp();
    await screen.findByText("Versione 1.0.1 · build release");
    expect(performance.getEntriesByName(APP_READY_MARK, "mark")).toHaveLength(1);
  });
});

describe("mountLauncher", () => {
  it("refuses a page without the root element", () => {
    expect(() => mountLauncher(null)).toThrow("#root element missing from index.html");
  });

  it("applies the stored appearance and renders the application into the root element", async () => {
    window.__HARVENTA__ = { invoke: nativeSide };
    localStorage.setItem("harventa.appearance", '{"style":"officina","scheme":"light"}');
    const container = document.createElement("div");
    document.body.append(container);
    const root = mountLauncher(container);
    await act(async () => {});
    expect(container.querySelector(".hvt-nav__footer")?.textContent).toContain("Versione 1.0.1 · build release");
    expect(document.documentElement.getAttribute("data-palette")).toBe("officina-light");
    act(() => root.unmount());
    container.remove();
    localStorage.clear();
    document.documentElement.removeAttribute("data-palette");
  });
});
