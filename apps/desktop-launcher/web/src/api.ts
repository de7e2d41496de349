import { COMMANDS, type CommandName } from "@harventa/ui";
import { invokeBridge } from "./bridge";

export interface AppInfo {
  product_name: string;
  version: string;
  identifier: string;
  build_channel: "dev" | "release";
  synthetic_data: boolean;
}

/** Command records that the page does not read yet travel as plain JSON. */
type Json = unknown;
type Payload = Record<string, unknown>;

/** Calls one native command; a payload travels under `args`, no payload sends no arguments. */
export function invokeCommand<T = Json>(command: CommandName, payload?: Payload): Promise<T> {
  const bridge = invokeBridge();
  const result = payload === undefined ? bridge(command) : bridge(command, { args: payload });
  return result as Promise<T>;
}

const product = (product_id: string) => ({ product_id });
const task = (task_id: string) => ({ task_id });

export const launcherApi = {
  getAppInfo: () => invokeCommand<AppInfo>(COMMANDS.getAppInfo),
  getSession: () => invokeCommand(COMMANDS.getSession),
  signIn: () => invokeCommand(COMMANDS.signIn),
  signOut: () => invokeCommand(COMMANDS.signOut),
  getHome: () => invokeCommand(COMMANDS.getHome),
  getCatalog: (query: Payload) => invokeCommand(COMMANDS.getCatalog, query),
  getProduct: (id: string) => invokeCommand(COMMANDS.getProduct, product(id)),
  getProductActions: (id: string) => invokeCommand(COMMANDS.getProductActions, product(id)),
  getLibrary: () => invokeCommand(COMMANDS.getLibrary),
  listAnnouncements: () => invokeCommand(COMMANDS.listAnnouncements),
  claimFreeProduct: (id: string) => invokeCommand(COMMANDS.claimFreeProduct, product(id)),
  startDownload: (id: string) => invokeCommand(COMMANDS.startDownload, product(id)),
  pauseDownload: (id: string) => invokeCommand(COMMANDS.pauseDownload, task(id)),
  resumeDownload: (id: string) => invokeCommand(COMMANDS.resumeDownload, task(id)),
  cancelDownload: (id: string) => invokeCommand<null>(COMMANDS.cancelDownload, task(id)),
  retryDownload: (id: string) => invokeCommand(COMMANDS.retryDownload, task(id)),
  listDownloads: () => invokeCommand(COMMANDS.listDownloads),
  uninstallProduct: (id: string) => invokeCommand(COMMANDS.uninstallProduct, product(id)),
  openProduct: (id: string) => invokeCommand(COMMANDS.openProduct, product(id)),
  openExternalLink: (url: string) => invokeCommand(COMMANDS.openExternalLink, { url }),
  getSettings: () => invokeCommand(COMMANDS.getSettings),
  updateSettings: (patch: Payload) => invokeCommand(COMMANDS.updateSettings, patch),
  getDevState: () => invokeCommand(COMMANDS.getDevState),
  updateDevState: (patch: Payload) => invokeCommand(COMMANDS.updateDevState, patch),
  getCatalogStatus: () => invokeCommand(COMMANDS.getCatalogStatus),
  refreshCatalog: () => invokeCommand(COMMANDS.refreshCatalog),
} satisfies Record<keyof typeof COMMANDS, (...args: never[]) => Promise<unknown>>;
