import { AccountScreen } from "../screens/AccountScreen";
import { CatalogScreen } from "../screens/CatalogScreen";
import { DemoScreen } from "../screens/DemoScreen";
import { DownloadsScreen } from "../screens/DownloadsScreen";
import { HomeScreen } from "../screens/HomeScreen";
import { LibraryScreen } from "../screens/LibraryScreen";
import { ProductScreen } from "../screens/ProductScreen";
import { SettingsScreen } from "../screens/SettingsScreen";
import type { Route } from "../router";

/** The screen of a route. */
export function RouteView({ route }: { route: Route }) {
  switch (route.name) {
    case "home":
      return <HomeScreen />;
    case "catalog":
      return <CatalogScreen />;
    case "product":
      return <ProductScreen id={route.id} />;
    case "library":
      return <LibraryScreen />;
    case "downloads":
      return <DownloadsScreen />;
    case "settings":
      return <SettingsScreen />;
    case "account":
      return <AccountScreen />;
    case "demo":
      return <DemoScreen />;
  }
}
