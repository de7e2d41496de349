// @vitest-environment node
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

// Samples written by the native records' own JSON writers (the core library's
// RecordSamples test keeps the file current).
const here = dirname(fileURLToPath(import.meta.url));
const samples = JSON.parse(readFileSync(join(here, "records.samples.json"), "utf8")) as {
  enums: Record<string, string[]>;
  records: Record<string, unknown[]>;
  arguments: Record<string, unknown>;
};

const IPC_TYPES = new Set(["IpcError", "IpcErrorCode"]);
const typeOf = (name: string) => (IPC_TYPES.has(name) ? `E.${name}` : `R.${name}`);

/** A module in which every sample must satisfy its page type, and every enumeration must list exactly the native values. */
function checkModule(): string {
  const lines = [
    'import type * as R from "./records";',
    'import type * as E from "./ipcError";',
    "type Exhaustive<T, Listed> = [Exclude<T, Listed>] extends [never] ? true : false;",
  ];
  for (const [name, values] of Object.entries(samples.enums)) {
    lines.push(`export const enum_${name} = ${JSON.stringify(values)} as const satisfies readonly ${typeOf(name)}[];`);
    lines.push(`export const all_${name}: Exhaustive<${typeOf(name)}, (typeof enum_${name})[number]> = true;`);
  }
  for (const [name, list] of Object.entries(samples.records)) {
    list.forEach((sample, i) => lines.push(`export const ${name}_${i} = ${JSON.stringify(sample)} satisfies ${typeOf(name)};`));
  }
  for (const [name, sample] of Object.entries(samples.arguments)) {
    lines.push(`export const ${name} = ${JSON.stringify(sample)} satisfies Required<${typeOf(name)}>;`);
  }
  return lines.join("\n");
}

function typeErrors(source: string): string[] {
  const fileName = join(here, "records.check.ts");
  const options: ts.CompilerOptions = {
    strict: true,
    noEmit: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    lib: ["lib.es2022.d.ts"],
    types: [],
  };
  const host = ts.createCompilerHost(options);
  const { getSourceFile, fileExists, readFile } = host;
  host.getSourceFile = (name, version, ...rest) =>
    name === fileName ? ts.createSourceFile(name, source, version) : getSourceFile.call(host, name, version, ...rest);
  host.fileExists = (name) => name === fileName || fileExists.call(host, name);
  host.readFile = (name) => (name === fileName ? source : readFile.call(host, name));
  const program = ts.createProgram([fileName], options, host);
  return ts.getPreEmitDiagnostics(program).map((diagnostic) => {
    const text = ts.flattenDiagnosticMessageText(diagnostic.messageText, "\n");
    if (!diagnostic.file || diagnostic.start === undefined) return text;
    const { line } = diagnostic.file.getLineAndCharacterOfPosition(diagnostic.start);
    const sourceLine = diagnostic.file.text.split("\n")[line]!.slice(0, 80);
    return `${diagnostic.file.fileName}:${line + 1} ${text}\n  ${sourceLine}`;
  });
}

describe("the page's record types", () => {
  it("match every sample and enumeration that the native side writes", () => {
    expect(typeErrors(checkModule())).toEqual([]);
  }, 30_000);

  it("catch a key the native side does not write, a missing key and a value outside an enumeration", () => {
    const card = samples.records.MediaRef![0] as Record<string, unknown>;
    const source = [
      'import type * as R from "./records";',
      `export const extra = ${JSON.stringify({ ...card, width: 64 })} satisfies R.MediaRef;`,
      `export const missing = ${JSON.stringify({ reference: "x", alt: "" })} satisfies R.MediaRef;`,
      `export const unknownState = ${JSON.stringify({ state: "paused" })} satisfies R.Session;`,
      'type Exhaustive<T, Listed> = [Exclude<T, Listed>] extends [never] ? true : false;',
      'export const short: Exhaustive<R.Os, "windows"> = true;',
    ].join("\n");
    expect(typeErrors(source)).toHaveLength(4);
  }, 30_000);
});
