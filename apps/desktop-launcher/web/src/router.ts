import { useSyncExternalStore } from "react";

export const ROUTE_NAMES = ["home", "catalog", "library", "downloads", "settings", "account", "demo"] as const;
export type RouteName = (typeof ROUTE_NAMES)[number];
/** The catalog carries the text its search field holds; a search of nothing is no search. */
export type Route = { name: Exclude<RouteName, "catalog"> } | { name: "catalog"; search?: string } | { name: "product"; id: string };

const HOME: Route = { name: "home" };

function decodeSegment(segment: string): string | null {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

/**
 * The route a location hash names; anything that names none, a malformed
 * escape included, is Home. After a "?" the catalog reads its search as `q`.
 */
export function parseRoute(hash: string): Route {
  let rest = hash.startsWith("#") ? hash.slice(1) : hash;
  if (rest.startsWith("/")) rest = rest.slice(1);
  const queryAt = rest.indexOf("?");
  const query = queryAt < 0 ? "" : rest.slice(queryAt + 1);
  if (queryAt >= 0) rest = rest.slice(0, queryAt);
  const [word = "", argument = ""] = rest.split("/");
  if (word === "catalog") {
    const search = new URLSearchParams(query).get("q") ?? "";
    return search === "" ? { name: "catalog" } : { name: "catalog", search };
  }
  if (word === "product") {
    const id = argument === "" ? null : decodeSegment(argument);
    return id === null ? HOME : { name: "product", id };
  }
  return (ROUTE_NAMES as readonly string[]).includes(word) ? ({ name: word } as Route) : HOME;
}

export function routeHref(route: Route): string {
  if (route.name === "home") return "#/";
  if (route.name === "product") return `#/product/${encodeURIComponent(route.id)}`;
  if (route.name === "catalog" && route.search) return `#/catalog?q=${encodeURIComponent(route.search)}`;
  return `#/${route.name}`;
}

export const productHref = (productId: string) => routeHref({ name: "product", id: productId });

/** Goes to a route through an ordinary hash change, with its history entry. */
export function navigate(route: Route): void {
  window.location.hash = routeHref(route);
}

const replaced = new Set<() => void>();

/** Goes to a route in place of the current one, without a history entry (a search as it is typed). */
export function replaceRoute(route: Route): void {
  window.history.replaceState(window.history.state, "", routeHref(route));
  for (const listener of [...replaced]) listener();
}

function subscribe(onChange: () => void) {
  window.addEventListener("hashchange", onChange);
  replaced.add(onChange);
  return () => {
    window.removeEventListener("hashchange", onChange);
    replaced.delete(onChange);
  };
}

const currentHash = () => window.location.hash;

/** The route of the location's hash, following every hash change and every replaced route. */
export function useRoute(): Route {
  const hash = useSyncExternalStore(subscribe, currentHash, () => "");
  return parseRoute(hash);
}
