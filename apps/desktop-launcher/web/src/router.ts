import { useSyncExternalStore } from "react";

export const ROUTE_NAMES = ["home", "catalog", "library", "downloads", "settings", "account", "demo"] as const;
export type RouteName = (typeof ROUTE_NAMES)[number];
export type Route = { name: RouteName } | { name: "product"; id: string };

const HOME: Route = { name: "home" };

function decodeSegment(segment: string): string | null {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

/** The route a location hash names; anything that names none, a malformed escape included, is Home. */
export function parseRoute(hash: string): Route {
  let rest = hash.startsWith("#") ? hash.slice(1) : hash;
  if (rest.startsWith("/")) rest = rest.slice(1);
  const [word = "", argument = ""] = rest.split("/");
  if (word === "product") {
    const id = argument === "" ? null : decodeSegment(argument);
    return id === null ? HOME : { name: "product", id };
  }
  return (ROUTE_NAMES as readonly string[]).includes(word) ? { name: word as RouteName } : HOME;
}

export function routeHref(route: Route): string {
  if (route.name === "home") return "#/";
  if (route.name === "product") return `#/product/${encodeURIComponent(route.id)}`;
  return `#/${route.name}`;
}

export const productHref = (productId: string) => routeHref({ name: "product", id: productId });

/** Goes to a route through an ordinary hash change, with its history entry. */
export function navigate(route: Route): void {
  window.location.hash = routeHref(route);
}

function subscribe(onChange: () => void) {
  window.addEventListener("hashchange", onChange);
  return () => window.removeEventListener("hashchange", onChange);
}

const currentHash = () => window.location.hash;

/** The route of the location's hash, following every hash change. */
export function useRoute(): Route {
  const hash = useSyncExternalStore(subscribe, currentHash, () => "");
  return parseRoute(hash);
}
