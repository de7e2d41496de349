/**
 * The dictionary's message syntax: literal text, `{name}` parameters and
 * `{name, plural, selector {branch} …}` plurals, where `#` inside a branch is
 * the number of the innermost plural. There is no escape for braces.
 */
export type MessageNode =
  | { kind: "text"; text: string }
  | { kind: "param"; name: string }
  | { kind: "plural"; name: string; branches: Record<string, MessageNode[]> }
  | { kind: "count" };

export class MessageSyntaxError extends Error {
  readonly source: string;
  readonly detail: string;

  constructor(source: string, detail: string) {
    super(`${detail} in message: ${source}`);
    this.name = "MessageSyntaxError";
    this.source = source;
    this.detail = detail;
  }
}

const PARAMETER_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
const PLURAL_SELECTOR = /^(?:zero|one|two|few|many|other|=[0-9]+)$/;

export function parseMessage(source: string): MessageNode[] {
  const fail = (detail: string): never => {
    throw new MessageSyntaxError(source, detail);
  };

  /** Scans from `start`; inside a branch it stops at the branch's closing brace, whose position it returns. */
  function scan(start: number, inBranch: boolean): { nodes: MessageNode[]; end: number } {
    const nodes: MessageNode[] = [];
    let run = "";
    const closeRun = () => {
      if (run) nodes.push({ kind: "text", text: run });
      run = "";
    };
    let pos = start;
    while (pos < source.length) {
      const char = source[pos]!;
      if (char === "}") {
        if (!inBranch) fail(`unexpected '}' at ${pos}`);
        closeRun();
        return { nodes, end: pos };
      }
      if (char === "#" && inBranch) {
        closeRun();
        nodes.push({ kind: "count" });
        pos += 1;
        continue;
      }
      if (char !== "{") {
        run += char;
        pos += 1;
        continue;
      }
      closeRun();
      const close = source.indexOf("}", pos);
      if (close < 0) fail(`unclosed '{' at ${pos}`);
      const comma = source.indexOf(",", pos);
      if (comma < 0 || comma > close) {
        const name = source.slice(pos + 1, close).trim();
        if (!PARAMETER_NAME.test(name)) fail(`bad parameter name '${name}'`);
        nodes.push({ kind: "param", name });
        pos = close + 1;
        continue;
      }
      const plural = scanPlural(pos, comma);
      nodes.push(plural.node);
      pos = plural.end + 1;
    }
    if (inBranch) fail("missing closing brace");
    closeRun();
    return { nodes, end: pos };
  }

  /** A plural whose opening brace is at `open` and whose first comma is at `comma`; `end` is its closing brace. */
  function scanPlural(open: number, comma: number): { node: MessageNode; end: number } {
    const name = source.slice(open + 1, comma).trim();
    const second = source.indexOf(",", comma + 1);
    const type = second < 0 ? "" : source.slice(comma + 1, second).trim();
    if (type !== "plural") fail(`unsupported argument type '${type}'`);
    const branches: Record<string, MessageNode[]> = {};
    let pos = second + 1;
    for (;;) {
      while (pos < source.length && /\s/.test(source[pos]!)) pos += 1;
      if (source[pos] === "}") break;
      const brace = source.indexOf("{", pos);
      if (pos >= source.length || brace < 0) fail(`plural '${name}' is not closed`);
      const selector = source.slice(pos, brace).trim();
      if (!PLURAL_SELECTOR.test(selector)) fail(`bad plural selector '${selector}'`);
      const branch = scan(brace + 1, true);
      branches[selector] = branch.nodes;
      pos = branch.end + 1;
    }
    if (!Object.hasOwn(branches, "other")) fail(`plural '${name}' needs an 'other' branch`);
    return { node: { kind: "plural", name, branches }, end: pos };
  }

  return scan(0, false).nodes;
}

export type MessageParams = Readonly<Record<string, unknown>>;

/** Numbers inside messages group their thousands from four digits on («1.000 prodotti»), whatever the locale data's minimum. */
const formatNumber = (value: number, locale: string) => new Intl.NumberFormat(locale, { useGrouping: true }).format(value);

/** Renders a parsed message; numbers and the plural categories follow `locale`. */
export function renderMessage(nodes: readonly MessageNode[], params: MessageParams, locale: string, count = 0): string {
  let out = "";
  for (const node of nodes) {
    switch (node.kind) {
      case "text":
        out += node.text;
        break;
      case "count":
        out += formatNumber(count, locale);
        break;
      case "param": {
        const value = params[node.name];
        if (value === undefined || value === null) out += `{${node.name}}`;
        else out += typeof value === "number" ? formatNumber(value, locale) : String(value);
        break;
      }
      case "plural": {
        const value = params[node.name];
        const number = value === undefined || value === null ? Number.NaN : Number(value);
        if (!Number.isFinite(number)) {
          out += `{${node.name}}`;
          break;
        }
        const branch = pluralBranch(node.branches, number, locale);
        out += renderMessage(branch, params, locale, number);
        break;
      }
    }
  }
  return out;
}

/** The `=N` branch for the number's plain text, else the locale's category, else `other`. */
export function pluralBranch(branches: Record<string, MessageNode[]>, number: number, locale: string): MessageNode[] {
  const exact = `=${String(number)}`;
  if (Object.hasOwn(branches, exact)) return branches[exact]!;
  const category = new Intl.PluralRules(locale).select(number);
  if (Object.hasOwn(branches, category)) return branches[category]!;
  return branches.other!;
}
