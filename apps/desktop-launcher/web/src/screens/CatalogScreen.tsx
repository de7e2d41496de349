import { useEffect, useState } from "react";
import {
  Button,
  CardGrid,
  categoryKey,
  CheckGroup,
  Cluster,
  EmptyState,
  FilterBar,
  formatKey,
  kindKey,
  osKey,
  Page,
  QueryView,
  SearchField,
  SelectField,
  Skeleton,
  useI18n,
  VirtualGrid,
  type CatalogPage,
  type CatalogSort,
  type Category,
  type Option,
  type Os,
  type OwnershipFilter,
  type PluginFormat,
  type ProductKind,
} from "@harventa/ui";
import { useApi } from "../apiContext";
import { useLauncherQuery } from "../store/launcherContext";
import { QUERY_KEYS } from "../store/queryCache";
import { CATALOG_SEARCH_EVENT, catalogMemory, DEFAULT_CATALOG_QUERY, type CatalogFilters } from "./catalogMemory";
import { LauncherProductCard } from "./ProductCardGrid";

export const SEARCH_DEBOUNCE_MS = 200;

const KINDS: readonly ProductKind[] = ["plugin", "standalone", "bundle"];
const FORMATS: readonly PluginFormat[] = ["vst3", "au", "clap", "standalone"];
const SYSTEMS: readonly Os[] = ["windows", "macos"];
const CATEGORIES: readonly Category[] = [
  "dynamics",
  "eq",
  "reverb",
  "delay",
  "modulation",
  "pitch",
  "mastering",
  "instrument",
  "sampler",
  "utility",
  "restoration",
];
const LICENCES: readonly OwnershipFilter[] = ["owned", "not_owned", "free"];

/** The chip groups of the filter bar, in display order: the query's list each fills and the labels of its values. */
interface ChipGroup {
  field: "kinds" | "formats" | "os" | "license";
  legend: string;
  values: readonly string[];
  label(value: string): string;
}
const CHIP_GROUPS: readonly ChipGroup[] = [
  { field: "kinds", legend: "launcher.catalog.filter_kind", values: KINDS, label: kindKey },
  { field: "formats", legend: "launcher.catalog.filter_format", values: FORMATS, label: formatKey },
  { field: "os", legend: "launcher.catalog.filter_os", values: SYSTEMS, label: osKey },
  { field: "license", legend: "launcher.catalog.filter_license", values: LICENCES, label: (licence: OwnershipFilter) => `launcher.catalog.license_${licence}` },
];
const SORT_KEYS: Record<CatalogSort, string> = { newest: "launcher.catalog.sort_newest", title: "launcher.catalog.sort_title" };
const ALL_CATEGORIES = "all";

const CATALOG_SKELETON = (
  <CardGrid>
    {Array.from({ length: 6 }, (_, i) => (
      <Skeleton key={i} variant="card" />
    ))}
  </CardGrid>
);

function CatalogResults({ page, filtered, onReset }: { page: CatalogPage; filtered: boolean; onReset: () => void }) {
  const { t } = useI18n();
  const featured = filtered ? undefined : page.items.find((card) => card.badges.includes("new"));
  const others = featured ? page.items.filter((card) => card !== featured) : page.items;
  return (
    <>
      <Cluster justify="between">
        <p className="hvt-muted" role="status">
          {t("launcher.catalog.results", { count: page.total })}
        </p>
        {filtered && (
          <Button variant="ghost" size="sm" icon="close" onClick={onReset}>
            {t("launcher.catalog.reset")}
          </Button>
        )}
      </Cluster>
      {/* No section heading stands between the page's title and the cards. */}
      {featured && <LauncherProductCard card={featured} wide headingLevel={2} />}
      {others.length > 0 ? (
        <VirtualGrid
          items={others}
          getKey={(card) => card.product_id}
          renderItem={(card) => <LauncherProductCard card={card} headingLevel={2} />}
          label={t("launcher.catalog.results_label")}
          overscan={1}
        />
      ) : (
        !featured && <EmptyState icon="search" title={t("launcher.catalog.empty_title")} description={t("launcher.catalog.empty_body")} />
      )}
    </>
  );
}

export function CatalogScreen() {
  const { t } = useI18n();
  const api = useApi();
  // A quick search from another screen is in the memory already: it applies at once.
  const [filters, setFilters] = useState(catalogMemory.filters);
  const [text, setText] = useState(catalogMemory.text);
  const catalog = useLauncherQuery(QUERY_KEYS.catalog(filters), () => api.getCatalog(filters));

  useEffect(() => {
    catalogMemory.filters = filters;
    catalogMemory.text = text;
  }, [filters, text]);

  // A quick search while the catalog is shown arrives as typed text and waits for the debounce.
  useEffect(() => {
    const onSearch = (event: Event) => setText((event as CustomEvent<string>).detail);
    window.addEventListener(CATALOG_SEARCH_EVENT, onSearch);
    return () => window.removeEventListener(CATALOG_SEARCH_EVENT, onSearch);
  }, []);

  useEffect(() => {
    const timer = setTimeout(() => setFilters((current) => (current.text === text ? current : { ...current, text })), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  const apply = (patch: Partial<CatalogFilters>) => setFilters((current) => ({ ...current, ...patch }));
  const reset = () => {
    setText("");
    setFilters((current) => ({ ...DEFAULT_CATALOG_QUERY, sort: current.sort }));
  };
  const { kinds, os, formats, categories, license } = filters;
  const filtered = [kinds, os, formats, categories, license].some((list) => list.length > 0) || text !== "";
  const options = <T extends string>(values: readonly T[], key: (value: T) => string): Option[] =>
    values.map((value) => ({ value, label: t(key(value)) }));

  return (
    <Page title={t("launcher.catalog.title")} description={t("launcher.catalog.description")}>
      <FilterBar
        label={t("launcher.catalog.filters")}
        search={
          <SearchField
            label={t("launcher.catalog.search")}
            placeholder={t("launcher.catalog.search_placeholder")}
            value={text}
            onChange={setText}
          />
        }
        controls={
          <>
            <SelectField
              label={t("launcher.catalog.filter_category")}
              value={categories.length === 1 ? categories[0]! : ALL_CATEGORIES}
              options={[{ value: ALL_CATEGORIES, label: t("launcher.catalog.category_all") }, ...options(CATEGORIES, categoryKey)]}
              onChange={(value) => apply({ categories: value === ALL_CATEGORIES ? [] : [value as Category] })}
            />
            <SelectField
              label={t("launcher.catalog.sort")}
              value={filters.sort}
              options={options(["newest", "title"] as const, (sort) => SORT_KEYS[sort])}
              onChange={(value) => apply({ sort: value as CatalogSort })}
            />
          </>
        }
        filters={CHIP_GROUPS.map((group) => (
          <CheckGroup
            key={group.field}
            chips
            legend={t(group.legend)}
            options={options(group.values, group.label)}
            values={filters[group.field]}
            onChange={(values) => apply({ [group.field]: values })}
          />
        ))}
      />
      <QueryView query={catalog} skeleton={CATALOG_SKELETON}>
        {(page) => <CatalogResults page={page} filtered={filtered} onReset={reset} />}
      </QueryView>
    </Page>
  );
}
