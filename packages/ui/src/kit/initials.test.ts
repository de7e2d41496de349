import { describe, expect, it } from "vitest";
import { initialsOf, monogramOf } from "./initials";

describe("monogramOf and initialsOf", () => {
  it.each([
    ["DEMO Reverb Pro", "RP"],
    ["Demo", "D"],
    ["", ""],
    ["demo faro demo eq", "FE"],
    ["éco delay", "ÉD"],
  ])("monogram of «%s» is «%s»", (title, monogram) => {
    expect(monogramOf(title)).toBe(monogram);
  });

  it("keeps DEMO in a person's initials", () => {
    expect(initialsOf(" demo  utente ")).toBe("DU");
    expect(initialsOf("")).toBe("");
  });
});
