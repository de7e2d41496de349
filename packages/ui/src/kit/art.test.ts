import { describe, expect, it } from "vitest";
import { tintOf } from "./art";

describe("tintOf", () => {
  it.each([
    ["", 1],
    ["a", 2],
    ["ab", 4],
    ["reverb", 5],
    // Long seeds wrap the hash at 2^32; characters outside the basic plane count once.
    ["demo-faro-eq-demo-faro-eq-demo-faro-eq", ((): number => {
      let h = 0n;
      for (const c of "demo-faro-eq-demo-faro-eq-demo-faro-eq") h = (h * 31n + BigInt(c.codePointAt(0)!)) % 2n ** 32n;
      return Number(h % 6n) + 1;
    })()],
    ["🎛️", ((0x1f39b * 31 + 0xfe0f) % 6) + 1],
  ])("of «%s» is %d", (seed, tint) => {
    expect(tintOf(seed)).toBe(tint);
  });
});
