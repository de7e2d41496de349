export type IpcErrorCode =
  | "offline"
  | "server_unavailable"
  | "not_found"
  | "invalid_input"
  | "not_signed_in"
  | "not_entitled"
  | "not_compatible"
  | "conflict"
  | "confirmation_required"
  | "not_allowed"
  | "unknown_command"
  | "internal";

/** One located problem inside an error payload; the page only passes it on. */
export interface IpcIssue {
  code: string;
  pointer: string;
  offset: number | null;
}

/** The error payload of a failed command. */
export interface IpcError {
  code: IpcErrorCode | (string & {});
  retryable: boolean;
  issues: IpcIssue[];
}

export function isIpcError(value: unknown): value is IpcError {
  if (typeof value !== "object" || value === null) return false;
  const candidate = value as { code?: unknown; issues?: unknown };
  return typeof candidate.code === "string" && Array.isArray(candidate.issues);
}

/** Reads any rejection as an error payload; the shell's own texts become "internal". */
export function toIpcError(rejection: unknown): IpcError {
  if (isIpcError(rejection)) return rejection;
  return { code: "internal", retryable: false, issues: [] };
}

export function errorKey(code: string): string {
  return `error.${code}`;
}
