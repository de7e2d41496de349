import { Button, Notice, useI18n, type CatalogOrigin } from "@harventa/ui";
import { useLauncherActions, useLauncherState } from "../store/launcherContext";

const PROBLEM_TEXTS = {
  offline: { title: "launcher.offline.title", body: "launcher.offline.body", undated: "launcher.offline.body_undated" },
  server: { title: "launcher.server.title", body: "launcher.server.body", undated: "launcher.server.body_undated" },
};

const ORIGIN_TEXTS: Record<CatalogOrigin, string> = {
  live: "launcher.catalog_status.live",
  cache: "launcher.catalog_status.cache",
  embedded: "launcher.catalog_status.embedded",
};

/** The notice above every screen while the maker's service is offline or failing, with a retry. */
export function CatalogStatusCallout() {
  const { t, dateTime } = useI18n();
  const catalog = useLauncherState((state) => state.catalog);
  const offline = useLauncherState((state) => state.offline);
  const { refreshCatalog } = useLauncherActions();
  if (!catalog || catalog.connection === "online" || catalog.connection === "checking") return null;
  const isOffline = catalog.connection === "offline";
  const texts = isOffline ? PROBLEM_TEXTS.offline : PROBLEM_TEXTS.server;
  const date = isOffline ? offline?.since : catalog.fetched_at;
  const body = catalog.origin === null ? t("launcher.catalog_status.no_data") : date ? t(texts.body, { date: dateTime(date) }) : t(texts.undated);
  return (
    <Notice
      tone="warning"
      icon={isOffline ? "offline" : "warning"}
      title={t(texts.title)}
      action={
        <Button variant="secondary" size="sm" icon="refresh" disabled={catalog.refreshing} onClick={refreshCatalog}>
          {t(catalog.refreshing ? "launcher.catalog_status.checking" : "launcher.catalog_status.retry")}
        </Button>
      }
    >
      <p>{body}</p>
    </Notice>
  );
}

/** Where the catalog comes from, for the navigation's footer. */
export function CatalogOriginLine() {
  const { t, dateTime } = useI18n();
  const catalog = useLauncherState((state) => state.catalog);
  if (!catalog) return null;
  const { origin, fetched_at } = catalog;
  const text = origin === null ? t("launcher.catalog_status.none") : t(ORIGIN_TEXTS[origin], { date: fetched_at ? dateTime(fetched_at) : "—" });
  return <span data-catalog-origin={origin ?? "none"}>{text}</span>;
}
