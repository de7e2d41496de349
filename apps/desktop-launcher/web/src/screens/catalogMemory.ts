import type { CatalogQuery } from "@harventa/ui";

/** A query whose every field is present, as the catalog screen builds it. */
export type CatalogFilters = Required<CatalogQuery>;

export const DEFAULT_CATALOG_QUERY: CatalogFilters = {
  text: "",
  kinds: [],
  os: [],
  formats: [],
  categories: [],
  license: [],
  sort: "newest",
};

export const CATALOG_SEARCH_EVENT = "hvt:catalog-search";

/** The catalog's filters and typed search text, kept while the page lives. */
export const catalogMemory: { filters: CatalogFilters; text: string } = { filters: DEFAULT_CATALOG_QUERY, text: "" };

/** Makes `text` the catalog's search and tells a catalog on display. */
export function submitCatalogSearch(text: string): void {
  catalogMemory.filters = { ...catalogMemory.filters, text };
  catalogMemory.text = text;
  window.dispatchEvent(new CustomEvent(CATALOG_SEARCH_EVENT, { detail: text }));
}
