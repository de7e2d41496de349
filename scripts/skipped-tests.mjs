#!/usr/bin/env node
// skipped-tests.mjs NAME=JUNIT_FILE...: the end of make test. Names every test that the
// JUnit reports of its stages (ctest, Vitest, node --test) mark as skipped, with the
// reason given, or says that none was. A report that is missing counts as a stage not run.
import { existsSync, readFileSync } from "node:fs";

const ENTITIES = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };
const unescape = (text) =>
  text.replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (whole, name) => {
    if (name[0] !== "#") return ENTITIES[name] ?? whole;
    return String.fromCodePoint(name[1] === "x" ? parseInt(name.slice(2), 16) : Number(name.slice(1)));
  });
const attributes = (text) => Object.fromEntries([...text.matchAll(/([\w:-]+)="([^"]*)"/g)].map(([, key, value]) => [key, unescape(value)]));

/** The skipped test cases of one JUnit report: their suites' names, their own and the reason. */
function skipped(xml) {
  const found = [];
  const suites = [];
  const tags = /<testsuite\b([^>]*?)(\/?)>|<\/testsuite>|<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g;
  for (const [tag, suite, empty, testcase, body = ""] of xml.matchAll(tags)) {
    if (tag.startsWith("</testsuite")) suites.pop();
    else if (suite !== undefined) {
      if (!empty) suites.push(attributes(suite).name);
    } else {
      const test = attributes(testcase);
      const skip = body.match(/<skipped\b([^>]*)/);
      if (!skip && test.status !== "skipped") continue;
      const name = [...suites.filter((name) => name && !/^(\(empty\)|test|tests|vitest tests)$/i.test(name)), test.name];
      // GoogleTest writes its reason on the line after "Skipped"; ctest's message only says that it saw that.
      const said = unescape(body).match(/: Skipped\n([^\n]+)/)?.[1];
      const message = skip ? attributes(skip[1]).message : undefined;
      const reason = said ?? (message === "SKIP_REGULAR_EXPRESSION_MATCHED" ? undefined : message);
      found.push(`${[...new Set(name)].join(" › ")}${reason ? `: ${reason}` : ""}`);
    }
  }
  return found;
}

const lines = [];
const missing = [];
for (const argument of process.argv.slice(2)) {
  const [stage, file] = argument.split(/=(.*)/s);
  if (!existsSync(file)) {
    missing.push(stage);
    continue;
  }
  for (const test of skipped(readFileSync(file, "utf8"))) lines.push(`  ${stage}: ${test}`);
}
if (missing.length > 0) console.log(`make test: no report of ${missing.join(", ")}`);
if (lines.length === 0) {
  console.log("make test: no test was skipped");
} else {
  console.log(`make test: ${lines.length} ${lines.length === 1 ? "test was" : "tests were"} skipped:`);
  for (const line of lines) console.log(line);
}
