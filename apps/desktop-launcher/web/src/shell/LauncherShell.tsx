import { useLayoutEffect, useRef } from "react";
import { AppShell, ErrorBoundary, MAIN_ID, useI18n, type IconName, type NavItem } from "@harventa/ui";
import { routeHref, useRoute, type Route, type RouteName } from "../router";
import { isFinished } from "../store/downloads";
import { useLauncherState } from "../store/launcherContext";
import { CatalogOriginLine, CatalogStatusCallout } from "./CatalogStatusCallout";
import { QuickSearch } from "./QuickSearch";
import { RouteView } from "./RouteView";

const NAV: Record<RouteName, { label: string; icon: IconName }> = {
  home: { label: "launcher.nav.home", icon: "home" },
  catalog: { label: "launcher.nav.catalog", icon: "grid" },
  library: { label: "launcher.nav.library", icon: "library" },
  downloads: { label: "launcher.nav.downloads", icon: "download" },
  settings: { label: "launcher.nav.settings", icon: "settings" },
  account: { label: "launcher.nav.account", icon: "user" },
  demo: { label: "launcher.nav.demo", icon: "flask" },
};
const MAIN_NAV: readonly RouteName[] = ["home", "catalog", "library", "downloads", "settings"];

/** A new screen starts at the top of the main region, with the focus on it. */
function useScreenStart(screenKey: string) {
  const previous = useRef(screenKey);
  useLayoutEffect(() => {
    if (previous.current === screenKey) return;
    previous.current = screenKey;
    const main = document.getElementById(MAIN_ID);
    if (!main) return;
    main.scrollTop = 0;
    main.focus({ preventScroll: true });
  }, [screenKey]);
}

/** The launcher's frame around the screen of the location's route. */
export function LauncherShell() {
  const { t } = useI18n();
  const route = useRoute();
  const info = useLauncherState((state) => state.info);
  const running = useLauncherState((state) => state.downloads.filter((task) => !isFinished(task)).length);
  const developer = info?.build_channel === "dev";
  const effective: Route = route.name === "demo" && !developer ? { name: "home" } : route;
  const screenKey = routeHref(route);
  useScreenStart(screenKey);

  const item = (id: RouteName): NavItem => ({
    id,
    label: t(NAV[id].label),
    href: routeHref({ name: id }),
    icon: NAV[id].icon,
    badge: id === "downloads" && running > 0 ? String(running) : undefined,
  });

  return (
    <AppShell
      theme="launcher"
      productName={t("ui.brand.launcher")}
      syntheticData={info?.synthetic_data ?? false}
      toolbar={<QuickSearch />}
      headerExtra={<CatalogStatusCallout />}
      navItems={MAIN_NAV.map(item)}
      bottomItems={developer ? [item("account"), item("demo")] : [item("account")]}
      activeId={effective.name === "product" ? "catalog" : effective.name}
      footer={
        info && (
          <>
            {t("ui.app.version", { version: info.version, channel: info.build_channel })}
            <br />
            <CatalogOriginLine />
          </>
        )
      }
    >
      <ErrorBoundary key={screenKey}>
        <RouteView route={effective} />
      </ErrorBoundary>
    </AppShell>
  );
}
