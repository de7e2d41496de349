import { describe, expect, it } from "vitest";
import { errorKey, isIpcError, toIpcError } from "./ipcError";

const internal = { code: "internal", retryable: false, issues: [] };

describe("toIpcError", () => {
  it("keeps an error payload as it is, retryable or not read", () => {
    const notFound = { code: "not_found", retryable: false, issues: [] };
    expect(toIpcError(notFound)).toBe(notFound);
    const withoutRetryable = { code: "offline", issues: [] };
    expect(toIpcError(withoutRetryable)).toBe(withoutRetryable);
  });

  it.each([
    ["the shell's own text", "command not allowed: get_App_info"],
    ["null", null],
    ["undefined", undefined],
    ["an Error", new Error("boom")],
    ["issues that are not a list", { code: "offline", issues: "none" }],
    ["a code that is not a text", { code: 7, issues: [] }],
    ["a code without issues", { code: "offline" }],
  ])("reads %s as internal", (_label, rejection) => {
    expect(isIpcError(rejection)).toBe(false);
    expect(toIpcError(rejection)).toEqual(internal);
  });
});

describe("errorKey", () => {
  it("prefixes the code", () => {
    expect(errorKey("conflict")).toBe("error.conflict");
  });
});
