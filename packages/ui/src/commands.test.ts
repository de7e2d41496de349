// @vitest-environment node
import { describe, expect, it } from "vitest";
import { nativeCommandNames } from "../../../scripts/command-names.mjs";
import { COMMANDS } from "./commands";

describe("COMMANDS", () => {
  it("names the native side's commands in its order", () => {
    expect(Object.values(COMMANDS)).toEqual(nativeCommandNames());
  });

  it("derives each operation name from its command name", () => {
    for (const [operation, command] of Object.entries(COMMANDS)) {
      expect(command.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase())).toBe(operation);
    }
  });
});
