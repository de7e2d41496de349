/**
 * The records of the command interface as the native side writes them: every
 * key is always present, an absent value is null, enumerations travel as
 * snake_case texts and unions carry their tag first.
 */

export type ProductKind = "plugin" | "standalone" | "bundle";
export type Category =
  | "dynamics"
  | "eq"
  | "reverb"
  | "delay"
  | "modulation"
  | "pitch"
  | "mastering"
  | "instrument"
  | "sampler"
  | "utility"
  | "restoration";
export type PluginFormat = "vst3" | "au" | "clap" | "standalone";
export type Os = "windows" | "macos";
/** The architecture of a build. */
export type Arch = "x64" | "arm64" | "universal";
/** The architecture of a computer. */
export type HostArch = "x64" | "arm64";
export type Channel = "stable" | "beta";
export type Badge = "new" | "beta" | "free" | "archived";
export type AnnouncementKind = "news" | "new_product" | "update" | "maintenance";
export type CatalogOrigin = "live" | "cache" | "embedded";

export type ProductState =
  | "ownership_unknown"
  | "not_owned"
  | "owned"
  | "installed"
  | "updatable"
  | "not_compatible"
  | "revoked"
  | "pending_verification"
  | "unavailable";

export type PrimaryAction =
  | "buy_on_site"
  | "sign_in"
  | "claim_free"
  | "install"
  | "update"
  | "open"
  | "view_included"
  | "pause"
  | "resume"
  | "retry"
  | "queued"
  | "verifying"
  | "installing"
  | "installed"
  | "not_compatible"
  | "license_revoked"
  | "pending_verification"
  | "unavailable"
  | "account_unavailable";

export type SecondaryAction = "view_on_site" | "sign_in" | "open" | "uninstall" | "cancel_download";

export type ActionReasonCode =
  | "signed_out"
  | "account_unavailable"
  | "not_owned"
  | "not_claimed"
  | "no_site_page"
  | "not_listed"
  | "archived"
  | "revoked"
  | "pending_verification"
  | "offline"
  | "no_releases"
  | "beta_only"
  | "no_build_for_os"
  | "architecture_not_supported"
  | "os_too_old"
  | "ambiguous_artifacts"
  | "ready_to_install"
  | "update_available"
  | "up_to_date"
  | "installed_is_newer"
  | "bundle_includes_products"
  | "queued"
  | "download_in_progress"
  | "download_paused"
  | "download_failed"
  | "verifying"
  | "installing";

/** Three reasons carry a field after their code; the others carry none. */
export type ActionReason =
  | { code: "no_build_for_os"; os: Os }
  | { code: "architecture_not_supported"; arch: HostArch }
  | { code: "os_too_old"; required: string }
  | { code: Exclude<ActionReasonCode, "no_build_for_os" | "architecture_not_supported" | "os_too_old"> };

export interface MediaRef {
  reference: string;
  alt: string;
  /** The media-scheme address, only for references the media cache can serve. */
  url: string | null;
}

export interface ProductRef {
  product_id: string;
  title: string;
}

export interface ActionButton {
  action: PrimaryAction;
  enabled: boolean;
}

export interface ProductActions {
  state: ProductState;
  primary: ActionButton;
  secondary: SecondaryAction[];
  reason: ActionReason;
  installed_version: string | null;
  available_version: string | null;
}

export interface ProductCard {
  product_id: string;
  title: string;
  kind: ProductKind;
  category: Category;
  summary: string;
  formats: PluginFormat[];
  platforms: Os[];
  icon: MediaRef;
  badges: Badge[];
  actions: ProductActions;
  listed_at: string | null;
  site_url: string | null;
}

export interface Compatibility {
  os: Os;
  arch: Arch;
  min_os: string | null;
  version: string;
  channel: Channel;
  this_machine: boolean;
}

export type RichInline =
  | { type: "text"; text: string }
  | { type: "strong"; content: RichInline[] }
  | { type: "emphasis"; content: RichInline[] }
  | { type: "link"; href: string; content: RichInline[] }
  | { type: "line_break" };

export type RichBlock = { type: "paragraph"; content: RichInline[] } | { type: "list"; ordered: boolean; items: RichInline[][] };

export interface RichText {
  blocks: RichBlock[];
}

export interface ChangelogEntry {
  version: string;
  channel: Channel;
  published_at: string;
  notes: RichText | null;
}

/** Where a page's data comes from. */
export interface DataSource {
  synthetic: boolean;
  offline: boolean;
  fetched_at: string;
  origin: CatalogOrigin;
}

export interface ProductDetail {
  card: ProductCard;
  description: RichText;
  gallery: MediaRef[];
  requirements: string[];
  tags: string[];
  compatibility: Compatibility[];
  changelog: ChangelogEntry[];
  bundle_items: ProductRef[];
  included_in: ProductRef[];
  source: DataSource;
}

export interface CatalogPage {
  items: ProductCard[];
  total: number;
  source: DataSource;
}

export type AnnouncementLink = { kind: "product"; product_id: string } | { kind: "external"; url: string };

export interface AnnouncementView {
  announcement_id: string;
  kind: AnnouncementKind;
  title: string;
  body: RichText;
  product_id: string | null;
  link: AnnouncementLink | null;
  image: MediaRef | null;
  featured: boolean;
  starts_at: string;
  ends_at: string | null;
}

export interface Home {
  hero: AnnouncementView[];
  news: ProductCard[];
  new_plugins: ProductCard[];
  updates: ProductCard[];
  your_products: ProductCard[];
  announcements: AnnouncementView[];
  source: DataSource;
}

export type EntitlementState =
  | "signed_out"
  | "not_owned"
  | "active"
  | "revoked"
  | "pending_verification"
  | "account_unavailable";
export type EntitlementSource = "purchase" | "redeem" | "free_claim" | "bundle" | "test_device";

export type Session =
  | { state: "signed_out"; simulated: boolean }
  | { state: "signed_in"; display_name: string; simulated: boolean }
  | { state: "expired"; display_name: string }
  | { state: "unavailable" };

export interface LibraryItem {
  card: ProductCard;
  entitlement: EntitlementState;
  license_source: EntitlementSource | null;
}

export interface LibraryPage {
  session: Session;
  items: LibraryItem[];
  source: DataSource;
}

export type DownloadState =
  | "queued"
  | "downloading"
  | "paused"
  | "verifying"
  | "installing"
  | "completed"
  | "failed"
  | "cancelled";
export type DownloadKind = "install" | "update";
export type DownloadTaskError = "network" | "verification_failed" | "not_authorized" | "install_declined" | "install_failed";

export interface DownloadTask {
  task_id: string;
  product_id: string;
  title: string;
  version: string;
  kind: DownloadKind;
  state: DownloadState;
  bytes_done: number;
  bytes_total: number;
  speed_bytes_per_second: number;
  eta_seconds: number | null;
  error: DownloadTaskError | null;
  simulated: boolean;
}

export type CatalogConnection = "online" | "offline" | "server_error" | "checking";

export interface CatalogStatus {
  origin: CatalogOrigin | null;
  connection: CatalogConnection;
  fetched_at: string | null;
  checked_at: string | null;
  revision: number | null;
  environment: string | null;
  api_base: string | null;
  dropped_items: number;
  refreshing: boolean;
}

export type ChannelPreference = "stable" | "beta";
export type PluginFolder = "system" | "user";
export type UiLanguage = "it";
export type ReduceMotion = "system" | "on" | "off";

export interface Settings {
  channel: ChannelPreference;
  autostart: boolean;
  notifications: boolean;
  auto_download_updates: boolean;
  bandwidth_limit_kbps: number;
  download_dir: string;
  plugin_folder: PluginFolder;
  language: UiLanguage;
  reduce_motion: ReduceMotion;
}

export type HostPreset = "detected" | "windows_x64" | "windows_arm64" | "macos_arm64" | "macos_x64";

export interface HostView {
  preset: HostPreset;
  os: Os;
  arch: HostArch;
  os_version: string;
}

export interface DevState {
  offline: boolean;
  server_error: boolean;
  latency_ms: number;
  host: HostView;
  large_catalog: boolean;
  empty_account: boolean;
  fail_next_download: boolean;
  fail_next_verification: boolean;
  session_expired: boolean;
  demo_clock: string;
}

export type BuildChannel = "dev" | "release";

export interface AppInfo {
  product_name: string;
  version: string;
  identifier: string;
  build_channel: BuildChannel;
  synthetic_data: boolean;
}

export interface OpenProductResult {
  product_id: string;
  simulated: boolean;
}

export interface OpenLinkResult {
  url: string;
  opened: boolean;
  simulated: boolean;
}

// Arguments that the page sends. Every field of a query or patch may be left out.

export type OwnershipFilter = "owned" | "not_owned" | "free";
export type CatalogSort = "newest" | "title";

export interface CatalogQuery {
  text?: string;
  kinds?: ProductKind[];
  os?: Os[];
  formats?: PluginFormat[];
  categories?: Category[];
  license?: OwnershipFilter[];
  sort?: CatalogSort;
}

/** Absent or null leaves a setting as it is. */
export interface SettingsPatch {
  channel?: ChannelPreference | null;
  autostart?: boolean | null;
  notifications?: boolean | null;
  auto_download_updates?: boolean | null;
  bandwidth_limit_kbps?: number | null;
  plugin_folder?: PluginFolder | null;
  language?: UiLanguage | null;
  reduce_motion?: ReduceMotion | null;
}

/** Absent or null leaves a switch as it is. */
export interface DevStatePatch {
  offline?: boolean | null;
  server_error?: boolean | null;
  latency_ms?: number | null;
  host?: HostPreset | null;
  large_catalog?: boolean | null;
  empty_account?: boolean | null;
  fail_next_download?: boolean | null;
  fail_next_verification?: boolean | null;
  session_expired?: boolean | null;
}

export interface ProductArgs {
  product_id: string;
}

export interface TaskArgs {
  task_id: string;
}

export interface LinkArgs {
  url: string;
}
