// Small records for the page's tests, each with the fields a test changes given as overrides.
import type {
  AnnouncementView,
  AppInfo,
  CatalogStatus,
  DevState,
  DownloadTask,
  EntitlementSource,
  Home,
  LibraryItem,
  LibraryPage,
  ProductActions,
  ProductCard,
  ProductDetail,
  RichText,
  Session,
  Settings,
} from "./records";

export const paragraph = (text: string): RichText => ({ blocks: [{ type: "paragraph", content: [{ type: "text", text }] }] });

export function productActions(overrides: Partial<ProductActions> = {}): ProductActions {
  return {
    state: "not_owned",
    primary: { action: "buy_on_site", enabled: true },
    secondary: [],
    reason: { code: "not_owned" },
    installed_version: null,
    available_version: "1.0.0",
    ...overrides,
  };
}

export function productCard(overrides: Partial<ProductCard> = {}): ProductCard {
  const product_id = overrides.product_id ?? "demo-faro-eq";
  return {
    product_id,
    title: "Faro EQ",
    kind: "plugin",
    category: "eq",
    summary: "Equalizzatore dinamico a sei bande.",
    formats: ["vst3", "clap"],
    platforms: ["windows", "macos"],
    icon: { reference: `${product_id}/icon.png`, alt: "Icona di Faro EQ", url: null },
    badges: [],
    actions: productActions(),
    listed_at: "2026-10-01T09:00:00Z",
    site_url: "https://harventa.example/products/faro-eq",
    ...overrides,
  };
}

/** A library item of a product in `state`, licensed through `source` (null: installed only). */
export function libraryItem(
  product_id: string,
  state: ProductActions["state"],
  source: EntitlementSource | null = "purchase",
  card: Partial<ProductCard> = {},
): LibraryItem {
  return {
    card: productCard({ product_id, title: product_id, actions: productActions({ state }), ...card }),
    entitlement: source === null ? "not_owned" : "active",
    license_source: source,
  };
}

export function libraryPage(items: LibraryItem[], session: Session = { state: "signed_in", display_name: "Mario Rossi", simulated: false }): LibraryPage {
  return { session, items, source: { synthetic: false, offline: false, fetched_at: "2026-10-23T11:00:00Z", origin: "live" } };
}

export function productDetail(overrides: Partial<ProductDetail> = {}): ProductDetail {
  return {
    card: productCard(),
    description: paragraph("Un equalizzatore."),
    gallery: [],
    requirements: [],
    tags: [],
    compatibility: [],
    changelog: [],
    bundle_items: [],
    included_in: [],
    source: { synthetic: true, offline: false, fetched_at: "2026-10-23T12:00:00Z", origin: "embedded" },
    ...overrides,
  };
}

export function announcement(overrides: Partial<AnnouncementView> = {}): AnnouncementView {
  return {
    announcement_id: "faro-launch",
    kind: "new_product",
    title: "Arriva Faro EQ",
    body: paragraph("Il nuovo equalizzatore."),
    product_id: null,
    link: null,
    image: null,
    featured: true,
    starts_at: "2026-10-20T09:00:00Z",
    ends_at: null,
    ...overrides,
  };
}

export function home(overrides: Partial<Home> = {}): Home {
  return {
    hero: [],
    news: [],
    new_plugins: [],
    updates: [],
    your_products: [],
    announcements: [],
    source: { synthetic: true, offline: false, fetched_at: "2026-10-23T12:00:00Z", origin: "embedded" },
    ...overrides,
  };
}

export function downloadTask(overrides: Partial<DownloadTask> = {}): DownloadTask {
  return {
    task_id: "task-1",
    product_id: "demo-faro-eq",
    title: "Faro EQ",
    version: "1.0.0",
    kind: "install",
    state: "downloading",
    bytes_done: 0,
    bytes_total: 1_000_000,
    speed_bytes_per_second: 0,
    eta_seconds: null,
    error: null,
    simulated: true,
    ...overrides,
  };
}

export function catalogStatus(overrides: Partial<CatalogStatus> = {}): CatalogStatus {
  return {
    origin: "live",
    connection: "online",
    fetched_at: "2026-10-23T11:00:00Z",
    checked_at: "2026-10-23T11:59:00Z",
    revision: 7,
    environment: "production",
    api_base: "https://api.harventa.example",
    dropped_items: 0,
    refreshing: false,
    ...overrides,
  };
}

export function appInfo(overrides: Partial<AppInfo> = {}): AppInfo {
  return {
    product_name: "HARVENTA DESKTOP",
    version: "1.0.1",
    identifier: "com.harventa.desktop",
    build_channel: "release",
    synthetic_data: false,
    ...overrides,
  };
}

export function settings(overrides: Partial<Settings> = {}): Settings {
  return {
    channel: "stable",
    autostart: false,
    notifications: true,
    auto_download_updates: false,
    bandwidth_limit_kbps: 0,
    download_dir: "/home/utente/.local/share/com.harventa.desktop/downloads",
    plugin_folder: "user",
    language: "it",
    reduce_motion: "system",
    ...overrides,
  };
}

export function devState(overrides: Partial<DevState> = {}): DevState {
  return {
    offline: false,
    server_error: false,
    latency_ms: 0,
    host: { preset: "detected", os: "windows", arch: "x64", os_version: "10.0.26100" },
    large_catalog: false,
    empty_account: false,
    fail_next_download: false,
    fail_next_verification: false,
    session_expired: false,
    demo_clock: "2026-10-23T12:00:00Z",
    ...overrides,
  };
}
