// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { COMMANDS } from "./commands";

// The native side's list of the commands the page may call.
const nativeHeader = readFileSync(
  new URL("../../../apps/desktop-launcher/src/lib/command_names.hpp", import.meta.url),
  "utf8",
);

function nativeCommandNames(): string[] {
  const list = /kCommandNames\s*=\s*\{([^}]*)\}/.exec(nativeHeader);
  if (!list) throw new Error("kCommandNames not found in command_names.hpp");
  return [...list[1]!.matchAll(/"([^"]*)"/g)].map((match) => match[1]!);
}

describe("COMMANDS", () => {
  it("names the native side's 26 commands in its order", () => {
    expect(Object.values(COMMANDS)).toEqual(nativeCommandNames());
    expect(nativeCommandNames()).toHaveLength(26);
  });

  it("derives each operation name from its command name", () => {
    for (const [operation, command] of Object.entries(COMMANDS)) {
      expect(command.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase())).toBe(operation);
    }
  });
});
