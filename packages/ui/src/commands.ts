/** Operation name of the page → name of the native command it calls. */
export const COMMANDS = {
  getAppInfo: "get_app_info",
  getSession: "get_session",
  signIn: "sign_in",
  signOut: "sign_out",
  getHome: "get_home",
  getCatalog: "get_catalog",
  getProduct: "get_product",
  getProductActions: "get_product_actions",
  getLibrary: "get_library",
  listAnnouncements: "list_announcements",
  claimFreeProduct: "claim_free_product",
  startDownload: "start_download",
  pauseDownload: "pause_download",
  resumeDownload: "resume_download",
  cancelDownload: "cancel_download",
  retryDownload: "retry_download",
  listDownloads: "list_downloads",
  uninstallProduct: "uninstall_product",
  openProduct: "open_product",
  openExternalLink: "open_external_link",
  getSettings: "get_settings",
  updateSettings: "update_settings",
  getDevState: "get_dev_state",
  updateDevState: "update_dev_state",
  getCatalogStatus: "get_catalog_status",
  refreshCatalog: "refresh_catalog",
} as const;

export type CommandOperation = keyof typeof COMMANDS;
export type CommandName = (typeof COMMANDS)[CommandOperation];
