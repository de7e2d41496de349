import { useState } from "react";
import {
  Button,
  CardGrid,
  CheckGroup,
  Cluster,
  EmptyState,
  FilterBar,
  Notice,
  Page,
  QueryView,
  SearchField,
  Section,
  Skeleton,
  Stack,
  useI18n,
  type LibraryItem,
  type ProductState,
  type Session,
  type Translator,
} from "@harventa/ui";
import { useApi } from "../apiContext";
import { navigate } from "../router";
import { useLauncherQuery, useLauncherState } from "../store/launcherContext";
import { QUERY_KEYS } from "../store/queryCache";
import { licenceSourceKey } from "./licenceSources";
import { LauncherProductCard } from "./ProductCardGrid";

/** The library's groups in display order; every product state belongs to exactly one. */
export const LIBRARY_GROUPS: readonly { id: string; title: string; states: readonly ProductState[] }[] = [
  { id: "updates", title: "launcher.library.group_updates", states: ["updatable"] },
  { id: "attention", title: "launcher.library.group_attention", states: ["revoked", "pending_verification"] },
  { id: "installed", title: "launcher.library.group_installed", states: ["installed"] },
  { id: "ready", title: "launcher.library.group_ready", states: ["owned"] },
  { id: "not_compatible", title: "launcher.library.group_not_compatible", states: ["not_compatible"] },
  { id: "other", title: "launcher.library.group_other", states: ["ownership_unknown", "not_owned", "unavailable"] },
];

/** Whether the item's title or summary contains the text, ignoring case and surrounding blanks. */
export function matchesLibraryText(item: LibraryItem, text: string): boolean {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return true;
  return item.card.title.toLowerCase().includes(wanted) || item.card.summary.toLowerCase().includes(wanted);
}

const LIBRARY_SKELETON = (
  <CardGrid>
    <Skeleton variant="card" />
    <Skeleton variant="card" />
    <Skeleton variant="card" />
  </CardGrid>
);

function AccountNotice({ state }: { state: Session["state"] | undefined }) {
  const { t } = useI18n();
  if (state === "unavailable") {
    return (
      <Notice tone="info" icon="user" title={t("launcher.library.unavailable_title")}>
        {t("launcher.library.unavailable_body")}
      </Notice>
    );
  }
  if (state !== "signed_out" && state !== "expired") return null;
  const expired = state === "expired";
  return (
    <Notice
      tone={expired ? "warning" : "info"}
      icon={expired ? "clock" : "user"}
      title={t(expired ? "launcher.library.expired_title" : "launcher.library.signed_out_title")}
      action={
        <Button variant="primary" icon="sign-in" onClick={() => navigate({ name: "account" })}>
          {t(expired ? "launcher.account.sign_in_again" : "launcher.home.sign_in")}
        </Button>
      }
    >
      {t("launcher.library.signed_out_body")}
    </Notice>
  );
}

/** Installed version, available version when it differs, and how the licence was obtained; empty without any. */
function itemFacts(item: LibraryItem, t: Translator["t"]): string {
  const { installed_version: installed, available_version: available } = item.card.actions;
  return [
    installed !== null && t("product.details.installed_version", { version: installed }),
    available !== null && available !== installed && t("product.details.available_version", { version: available }),
    item.license_source !== null && t(licenceSourceKey(item.license_source)),
  ]
    .filter((fact) => fact !== false)
    .join(" · ");
}

function LibraryList({ items }: { items: readonly LibraryItem[] }) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const [chosen, setChosen] = useState<string[]>([]);
  const groups = LIBRARY_GROUPS.map((group) => ({
    ...group,
    items: items.filter((item) => group.states.includes(item.card.actions.state)),
  })).filter((group) => group.items.length > 0);
  const shown = groups
    .filter((group) => chosen.length === 0 || chosen.includes(group.id))
    .map((group) => ({ ...group, items: group.items.filter((item) => matchesLibraryText(item, text)) }))
    .filter((group) => group.items.length > 0);
  const count = shown.reduce((sum, group) => sum + group.items.length, 0);
  const filtered = text !== "" || chosen.length > 0;

  return (
    <Stack gap="xl">
      <FilterBar
        label={t("launcher.library.filters")}
        search={
          <SearchField
            label={t("launcher.library.search")}
            placeholder={t("launcher.library.search_placeholder")}
            value={text}
            onChange={setText}
          />
        }
        filters={
          <CheckGroup
            chips
            legend={t("launcher.library.filters")}
            options={groups.map((group) => ({
              value: group.id,
              label: t("launcher.library.filter_count", { label: t(group.title), count: group.items.length }),
            }))}
            values={chosen}
            onChange={setChosen}
          />
        }
      />
      <Cluster justify="between">
        <p className="hvt-muted" role="status">
          {t("launcher.library.results", { count })}
        </p>
        {filtered && (
          <Button
            variant="ghost"
            size="sm"
            icon="close"
            onClick={() => {
              setText("");
              setChosen([]);
            }}
          >
            {t("launcher.library.reset")}
          </Button>
        )}
      </Cluster>
      {shown.length === 0 ? (
        <EmptyState icon="search" title={t("launcher.library.no_match_title")} description={t("launcher.library.no_match_body")} />
      ) : (
        shown.map((group) => (
          <Section key={group.id} title={`${t(group.title)} (${group.items.length})`}>
            <CardGrid wide>
              {group.items.map((item) => (
                <LauncherProductCard key={item.card.product_id} card={item.card} wide detailed extra={itemFacts(item, t) || undefined} />
              ))}
            </CardGrid>
          </Section>
        ))
      )}
    </Stack>
  );
}

export function LibraryScreen() {
  const { t } = useI18n();
  const api = useApi();
  const session = useLauncherState((state) => state.session);
  const library = useLauncherQuery(QUERY_KEYS.library, api.getLibrary);
  return (
    <Page title={t("launcher.library.title")} description={t("launcher.library.description")}>
      <AccountNotice state={session?.state} />
      <QueryView query={library} skeleton={LIBRARY_SKELETON}>
        {(page) =>
          page.items.length === 0 ? (
            <EmptyState
              icon="library"
              title={t("launcher.library.empty_title")}
              description={t("launcher.library.empty_body")}
              action={
                <Button variant="primary" icon="grid" onClick={() => navigate({ name: "catalog" })}>
                  {t("launcher.library.to_catalog")}
                </Button>
              }
            />
          ) : (
            <LibraryList items={page.items} />
          )
        }
      </QueryView>
    </Page>
  );
}
