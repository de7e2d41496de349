import { describe, expect, it } from "vitest";
import { MessageSyntaxError, parseMessage, renderMessage } from "./messageFormat";

const render = (source: string, params: Record<string, unknown> = {}) =>
  renderMessage(parseMessage(source), params, "it-IT");
const number = (value: number) => new Intl.NumberFormat("it-IT").format(value);

describe("parseMessage", () => {
  it("reads text, trimmed parameter names and plurals without spaces", () => {
    expect(parseMessage("Ciao { nome }!")).toEqual([
      { kind: "text", text: "Ciao " },
      { kind: "param", name: "nome" },
      { kind: "text", text: "!" },
    ]);
    expect(parseMessage("{n,plural,=0{zero}other{#}}")).toEqual([
      { kind: "plural", name: "n", branches: { "=0": [{ kind: "text", text: "zero" }], other: [{ kind: "count" }] } },
    ]);
  });

  it("keeps the later of two branches with the same selector and takes the plural's name as written", () => {
    expect(parseMessage("{ 1 n , plural , other {a} other {b} }")).toEqual([
      { kind: "plural", name: "1 n", branches: { other: [{ kind: "text", text: "b" }] } },
    ]);
  });

  it.each([
    ["Ciao } mondo", "unexpected '}' at 5"],
    ["Ciao {nome", "unclosed '{' at 5"],
    ["{}", "bad parameter name ''"],
    ["{1a}", "bad parameter name '1a'"],
    ["{n, select, one {a} other {b}}", "unsupported argument type 'select'"],
    ["{n, plural}", "unsupported argument type ''"],
    ["{n, plural, one {a}", "plural 'n' is not closed"],
    ["{n, plural, uno {a} other {b}}", "bad plural selector 'uno'"],
    ["{n, plural, = 1 {a} other {b}}", "bad plural selector '= 1'"],
    ["{n, plural, one {a}}", "plural 'n' needs an 'other' branch"],
    ["{n, plural,}", "plural 'n' needs an 'other' branch"],
    ["{n, plural, one {a} other {b", "missing closing brace"],
  ])("refuses «%s»: %s", (source, detail) => {
    let caught: unknown;
    try {
      parseMessage(source);
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(MessageSyntaxError);
    expect(caught).toBeInstanceOf(Error);
    expect(caught).toMatchObject({ name: "MessageSyntaxError", source, detail, message: `${detail} in message: ${source}` });
  });
});

describe("renderMessage", () => {
  it.each([
    ["a # b", {}, "a # b"],
    ["Ciao {nome}", { nome: "Ada" }, "Ciao Ada"],
    ["Ciao {nome}", {}, "Ciao {nome}"],
    ["Ciao {nome}", { nome: null }, "Ciao {nome}"],
    ["{n} file", { n: 1234.5 }, "1.234,5 file"],
    ["{n, plural, one {# disco} other {# dischi}}", { n: 1000 }, "1.000 dischi"],
    ["{n, plural, other {#}}", {}, "{n}"],
    ["{n, plural, other {#}}", { n: "abc" }, "{n}"],
    ["{n, plural, other {#}}", { n: "12" }, "12"],
    ["{n, plural, other {# e {m, plural, one {#} other {# x}}}}", { n: 3, m: 1 }, "3 e 1"],
    ["{n, plural, other {# e {m, plural, one {#} other {# x}}}}", { n: 1, m: 4 }, "1 e 4 x"],
    ["{n, plural, =0 {nessuno} one {uno} other {#}}", { n: 0 }, "nessuno"],
    ["{n, plural, =1 {esatto} one {uno} other {#}}", { n: 1 }, "esatto"],
    ["{n, plural, one {uno {cosa}} other {# {cosa}}}", { n: 1, cosa: "disco" }, "uno disco"],
    ["{n, plural, other {#}}", { n: 1234567 }, number(1234567)],
  ])("«%s» with %j gives «%s»", (source, params, expected) => {
    expect(render(source, params)).toBe(expected);
  });

  it("chooses the locale's plural category and falls back to other for a category without branch", () => {
    const source = "{n, plural, one {uno} many {molti} other {altri}}";
    const withoutMany = "{n, plural, one {uno} other {altri}}";
    for (const n of [1, 2, 1_000_000, 1.5]) {
      const category = new Intl.PluralRules("it-IT").select(n);
      expect(render(source, { n })).toBe(category === "one" ? "uno" : category === "many" ? "molti" : "altri");
      expect(render(withoutMany, { n })).toBe(category === "one" ? "uno" : "altri");
    }
    // The Italian rules know "many" for a million: the test above covers the fallback only when they do.
    expect(new Intl.PluralRules("it-IT").select(1_000_000)).toBe("many");
  });
});
