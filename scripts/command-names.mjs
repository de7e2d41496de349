// The native side's list of the commands the page may call, in its order: the
// app's own names in `kCommandNames`, then one per entry of the backend's
// HARVENTA_LAUNCHER_OPERATIONS list.
import { readFileSync } from "node:fs";

const read = (path) => readFileSync(new URL(`../${path}`, import.meta.url), "utf8");

function match(pattern, text, where) {
  const found = pattern.exec(text);
  if (!found) throw new Error(`${pattern} not found in ${where}`);
  return found[1];
}

export function nativeCommandNames() {
  const namesFile = "apps/desktop-launcher/src/context/command_names.hpp";
  const backendFile = "libs/harventa-backend/include/harventa/backend/launcher_backend.hpp";
  const own = match(/kCommandNames\s*=[^{]*\{([^}]*)\}/, read(namesFile), namesFile);
  const operations = match(/#define HARVENTA_LAUNCHER_OPERATIONS\(X\)((?:[^\n]*\\\n)*[^\n]*)/, read(backendFile), backendFile);
  return [...own.matchAll(/"([^"]*)"/g), ...operations.matchAll(/X\((\w+),/g)].map((found) => found[1]);
}
