import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { I18nProvider } from "@harventa/ui";
import { launcherTranslator, mountLauncher } from "./bootstrap";
import { APP_READY_MARK, LauncherApp } from "./LauncherApp";

const appInfo = {
  product_name: "HARVENTA DESKTOP",
  version: "1.0.1",
  identifier: "com.harventa.desktop",
  build_channel: "release",
  synthetic_data: false,
};

const renderApp = () =>
  render(
    <I18nProvider translator={launcherTranslator}>
      <LauncherApp />
    </I18nProvider>,
  );

beforeEach(() => performance.clearMarks());
afterEach(() => {
  cleanup();
  delete window.__HARVENTA__;
});

describe("LauncherApp", () => {
  it("shows the version line once the application information arrives", async () => {
    window.__HARVENTA__ = { invoke: async (command) => (command === "get_app_info" ? appInfo : null) };
    renderApp();
    expect(screen.queryByRole("contentinfo")).toBeNull();
    expect(await screen.findByText("Versione 1.0.1 · build release")).toBeTruthy();
    expect(screen.getByText("HARVENTA DESKTOP")).toBeTruthy();
  });

  it("shows the internal error's text when the shell refuses the call", async () => {
    window.__HARVENTA__ = { invoke: () => Promise.reject("command get_app_info not allowed") };
    renderApp();
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe("Errore interno dell'applicazione.");
    expect(screen.queryByRole("contentinfo")).toBeNull();
  });

  it("sets the ready mark once, however often it mounts", async () => {
    window.__HARVENTA__ = { invoke: async () => appInfo };
    renderApp();
    cleanup();
    renderApp();
    await screen.findByRole("contentinfo");
    expect(performance.getEntriesByName(APP_READY_MARK, "mark")).toHaveLength(1);
  });
});

describe("mountLauncher", () => {
  it("refuses a page without the root element", () => {
    expect(() => mountLauncher(null)).toThrow("#root element missing from index.html");
  });

  it("applies the stored appearance and renders the application into the root element", async () => {
    window.__HARVENTA__ = { invoke: async () => appInfo };
    localStorage.setItem("harventa.appearance", '{"style":"officina","scheme":"light"}');
    const container = document.createElement("div");
    document.body.append(container);
    const root = mountLauncher(container);
    await act(async () => {});
    expect(container.querySelector(".hvt-app__footer")?.textContent).toBe("Versione 1.0.1 · build release");
    expect(document.documentElement.getAttribute("data-palette")).toBe("officina-light");
    act(() => root.unmount());
    container.remove();
    localStorage.clear();
    document.documentElement.removeAttribute("data-palette");
  });
});
