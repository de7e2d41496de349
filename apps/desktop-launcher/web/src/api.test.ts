import { afterEach, describe, expect, it, vi } from "vitest";
import { COMMANDS } from "@harventa/ui";
import { invokeCommand, launcherApi } from "./api";

function installBridge(answer: (command: string, args: Record<string, unknown>) => Promise<unknown>) {
  const bridge = vi.fn((command: string, args: Record<string, unknown> = {}) => answer(command, args));
  window.__HARVENTA__ = { invoke: bridge };
  return bridge;
}

afterEach(() => {
  delete window.__HARVENTA__;
});

describe("launcherApi", () => {
  it("has one operation per command, in the command table's order", () => {
    expect(Object.keys(launcherApi)).toEqual(Object.keys(COMMANDS));
  });

  it.each([
    ["getSession", [], "get_session", undefined],
    ["getProduct", ["demo-faro-eq"], "get_product", { product_id: "demo-faro-eq" }],
    ["pauseDownload", ["task-1"], "pause_download", { task_id: "task-1" }],
    ["openExternalLink", ["https://example.com/a"], "open_external_link", { url: "https://example.com/a" }],
    ["updateSettings", [{ channel: "beta" }], "update_settings", { channel: "beta" }],
    ["getCatalog", [{}], "get_catalog", {}],
  ] as const)("%s calls %s with the payload under args", async (operation, input, command, payload) => {
    const bridge = installBridge(async () => "ok");
    const call = launcherApi[operation] as (...args: unknown[]) => Promise<unknown>;
    await expect(call(...input)).resolves.toBe("ok");
    if (payload === undefined) {
      expect(bridge.mock.calls[0]).toEqual([command]);
    } else {
      expect(bridge.mock.calls[0]).toEqual([command, { args: payload }]);
    }
  });

  it("passes a patch on as the same object", async () => {
    const bridge = installBridge(async () => null);
    const patch = { channel: "beta" } as const;
    await launcherApi.updateSettings(patch);
    expect((bridge.mock.calls[0]![1] as { args: unknown }).args).toBe(patch);
  });

  it("passes a rejection on untouched", async () => {
    const offline = { code: "offline", retryable: true, issues: [] };
    installBridge(() => Promise.reject(offline));
    await expect(launcherApi.getHome()).rejects.toBe(offline);
  });

  it("rejects with a plain text when the page runs without the native bridge", async () => {
    await expect(invokeCommand("get_app_info")).rejects.toBeTypeOf("string");
  });
});
