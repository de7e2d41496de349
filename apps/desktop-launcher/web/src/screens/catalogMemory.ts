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

/** The catalog's filters, kept while the page lives; its search text lives in the route. */
export const catalogMemory: { filters: CatalogFilters } = { filters: DEFAULT_CATALOG_QUERY };
