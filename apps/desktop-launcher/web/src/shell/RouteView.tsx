import { CatalogScreen } from "../screens/CatalogScreen";
import { HomeScreen } from "../screens/HomeScreen";
import { PlaceholderScreen } from "../screens/PlaceholderScreen";
import { ProductScreen } from "../screens/ProductScreen";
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
      return <PlaceholderScreen titleKey="launcher.library.title" />;
    case "downloads":
      return <PlaceholderScreen titleKey="launcher.downloads.title" />;
    case "settings":
      return <PlaceholderScreen titleKey="launcher.settings.title" />;
    case "account":
      return <PlaceholderScreen titleKey="launcher.account.title" />;
    case "demo":
      return <PlaceholderScreen titleKey="launcher.demo.title" />;
  }
}
