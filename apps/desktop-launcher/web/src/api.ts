import {
  COMMANDS,
  type AnnouncementView,
  type AppInfo,
  type CatalogPage,
  type CatalogQuery,
  type CatalogStatus,
  type CommandName,
  type DevState,
  type DevStatePatch,
  type DownloadTask,
  type Home,
  type LibraryPage,
  type OpenLinkResult,
  type OpenProductResult,
  type ProductActions,
  type ProductDetail,
  type Session,
  type Settings,
  type SettingsPatch,
} from "@harventa/ui";
import { invokeBridge } from "./bridge";

/**
 * Calls one native command: a payload travels as the arguments object's one
 * key `args`; without a payload no arguments are passed. The result and any
 * rejection are passed on as the bridge gives them.
 */
export function invokeCommand<T>(command: CommandName, payload?: object): Promise<T> {
  const bridge = invokeBridge();
  const result = payload === undefined ? bridge(command) : bridge(command, { args: payload });
  return result as Promise<T>;
}

const product = (product_id: string) => ({ product_id });
const task = (task_id: string) => ({ task_id });

/** The page's one way to the native side, one operation per command. */
export const launcherApi = {
  getAppInfo: () => invokeCommand<AppInfo>(COMMANDS.getAppInfo),
  getSession: () => invokeCommand<Session>(COMMANDS.getSession),
  signIn: () => invokeCommand<Session>(COMMANDS.signIn),
  signOut: () => invokeCommand<Session>(COMMANDS.signOut),
  getHome: () => invokeCommand<Home>(COMMANDS.getHome),
  getCatalog: (query: CatalogQuery) => invokeCommand<CatalogPage>(COMMANDS.getCatalog, query),
  getProduct: (id: string) => invokeCommand<ProductDetail>(COMMANDS.getProduct, product(id)),
  getProductActions: (id: string) => invokeCommand<ProductActions>(COMMANDS.getProductActions, product(id)),
  getLibrary: () => invokeCommand<LibraryPage>(COMMANDS.getLibrary),
  listAnnouncements: () => invokeCommand<AnnouncementView[]>(COMMANDS.listAnnouncements),
  claimFreeProduct: (id: string) => invokeCommand<ProductActions>(COMMANDS.claimFreeProduct, product(id)),
  startDownload: (id: string) => invokeCommand<DownloadTask>(COMMANDS.startDownload, product(id)),
  pauseDownload: (id: string) => invokeCommand<DownloadTask>(COMMANDS.pauseDownload, task(id)),
  resumeDownload: (id: string) => invokeCommand<DownloadTask>(COMMANDS.resumeDownload, task(id)),
  cancelDownload: (id: string) => invokeCommand<null>(COMMANDS.cancelDownload, task(id)),
  retryDownload: (id: string) => invokeCommand<DownloadTask>(COMMANDS.retryDownload, task(id)),
  listDownloads: () => invokeCommand<DownloadTask[]>(COMMANDS.listDownloads),
  uninstallProduct: (id: string) => invokeCommand<ProductActions>(COMMANDS.uninstallProduct, product(id)),
  openProduct: (id: string) => invokeCommand<OpenProductResult>(COMMANDS.openProduct, product(id)),
  openExternalLink: (url: string) => invokeCommand<OpenLinkResult>(COMMANDS.openExternalLink, { url }),
  getSettings: () => invokeCommand<Settings>(COMMANDS.getSettings),
  updateSettings: (patch: SettingsPatch) => invokeCommand<Settings>(COMMANDS.updateSettings, patch),
  getDevState: () => invokeCommand<DevState>(COMMANDS.getDevState),
  updateDevState: (patch: DevStatePatch) => invokeCommand<DevState>(COMMANDS.updateDevState, patch),
  getCatalogStatus: () => invokeCommand<CatalogStatus>(COMMANDS.getCatalogStatus),
  refreshCatalog: () => invokeCommand<CatalogStatus>(COMMANDS.refreshCatalog),
} satisfies Record<keyof typeof COMMANDS, (...args: never[]) => Promise<unknown>>;
