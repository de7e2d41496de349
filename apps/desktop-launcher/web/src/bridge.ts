/**
 * The invoke function that the native shell defines in the page before any
 * script runs. It resolves with the command's JSON result and rejects with the
 * error payload or with the shell's own text.
 */
export type InvokeBridge = (
  command: string,
  args?: Record<string, unknown>,
  options?: unknown,
) => Promise<unknown>;

declare global {
  interface Window {
    __HARVENTA__?: { invoke: InvokeBridge };
  }
}

export function invokeBridge(): InvokeBridge {
  const bridge = window.__HARVENTA__?.invoke;
  if (typeof bridge !== "function") {
    return () => Promise.reject("the native invoke bridge is missing");
  }
  return bridge;
}
