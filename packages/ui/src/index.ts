export { COMMANDS } from "./commands";
export type { CommandName, CommandOperation } from "./commands";
export { errorKey, isIpcError, toIpcError } from "./ipcError";
export type { IpcError, IpcErrorCode, IpcIssue } from "./ipcError";
