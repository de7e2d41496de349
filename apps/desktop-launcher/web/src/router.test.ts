import { describe, expect, it } from "vitest";
import { parseRoute, productHref, routeHref, type Route } from "./router";

describe("parseRoute", () => {
  it.each([
    ["", { name: "home" }],
    ["#", { name: "home" }],
    ["#/", { name: "home" }],
    ["#/home", { name: "home" }],
    ["#/catalog", { name: "catalog" }],
    ["#catalog", { name: "catalog" }],
    ["#/catalog/extra/segments", { name: "catalog" }],
    ["#/library", { name: "library" }],
    ["#/downloads", { name: "downloads" }],
    ["#/settings", { name: "settings" }],
    ["#/account", { name: "account" }],
    ["#/demo", { name: "demo" }],
    ["#/product/demo-faro-eq", { name: "product", id: "demo-faro-eq" }],
    ["#/product/demo%20faro", { name: "product", id: "demo faro" }],
    ["#/product/%2F", { name: "product", id: "/" }],
    ["#/product", { name: "home" }],
    ["#/product/", { name: "home" }],
    ["#/Catalog", { name: "home" }],
    ["#/hvt-main", { name: "home" }],
    ["#hvt-main", { name: "home" }],
    ["#/toString", { name: "home" }],
    // Malformed escapes name no product.
    ["#/product/%E0%A4", { name: "home" }],
    ["#/product/%", { name: "home" }],
    ["#/product/%zz", { name: "home" }],
  ] as [string, Route][])("«%s» is %j", (hash, route) => {
    expect(parseRoute(hash)).toEqual(route);
  });
});

describe("routeHref", () => {
  it.each([
    [{ name: "home" }, "#/"],
    [{ name: "catalog" }, "#/catalog"],
    [{ name: "demo" }, "#/demo"],
    [{ name: "product", id: "a b/c?" }, "#/product/a%20b%2Fc%3F"],
  ] as [Route, string][])("%j is «%s» and parses back", (route, hash) => {
    expect(routeHref(route)).toBe(hash);
    expect(parseRoute(hash)).toEqual(route);
  });

  it("links a product by its identifier", () => {
    expect(productHref("demo-faro-eq")).toBe("#/product/demo-faro-eq");
  });
});
