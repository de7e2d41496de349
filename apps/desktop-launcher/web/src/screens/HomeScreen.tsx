import {
  AnnouncementCard,
  Button,
  CardGrid,
  EmptyState,
  HeroCarousel,
  Page,
  ProductTiles,
  QueryView,
  Section,
  Skeleton,
  Stack,
  useI18n,
  type Session,
} from "@harventa/ui";
import { useApi } from "../apiContext";
import { navigate, productHref, routeHref } from "../router";
import { useLauncherActions, useLauncherQuery, useLauncherState } from "../store/launcherContext";
import { QUERY_KEYS } from "../store/queryCache";
import { ProductCardGrid } from "./ProductCardGrid";

const HOME_SKELETON = (
  <Stack gap="lg">
    <Skeleton variant="block" />
    <CardGrid>
      <Skeleton variant="card" />
      <Skeleton variant="card" />
      <Skeleton variant="card" />
    </CardGrid>
  </Stack>
);

/** What stands in for the user's products while no one is signed in. */
function YourProductsPrompt({ state }: { state: Session["state"] | undefined }) {
  const { t } = useI18n();
  const title =
    state === "unavailable"
      ? "launcher.home.your_products_unavailable"
      : state === "expired"
        ? "launcher.home.your_products_expired"
        : "launcher.home.your_products_signed_out";
  return (
    <EmptyState
      icon={state === "expired" ? "clock" : "user"}
      title={t(title)}
      action={
        state !== "unavailable" && (
          <Button variant="primary" icon="sign-in" onClick={() => navigate({ name: "account" })}>
            {t(state === "expired" ? "launcher.account.sign_in_again" : "launcher.home.sign_in")}
          </Button>
        )
      }
    />
  );
}

export function HomeScreen() {
  const { t } = useI18n();
  const api = useApi();
  const session = useLauncherState((state) => state.session);
  const { openLink } = useLauncherActions();
  const home = useLauncherQuery(QUERY_KEYS.home, api.getHome);
  const signedIn = session?.state === "signed_in";

  return (
    <Page title={t("launcher.home.title")}>
      <QueryView query={home} skeleton={HOME_SKELETON}>
        {(record) => (
          <>
            {record.hero.length > 0 && <HeroCarousel slides={record.hero} productHref={productHref} onOpenLink={openLink} />}
            <Section
              title={t("launcher.home.your_products")}
              actions={
                signedIn && (
                  <a className="hvt-link" href={routeHref({ name: "library" })}>
                    {t("launcher.home.to_library")}
                  </a>
                )
              }
            >
              {!signedIn ? (
                <YourProductsPrompt state={session?.state} />
              ) : record.your_products.length > 0 ? (
                <ProductTiles cards={record.your_products} productHref={productHref} />
              ) : (
                <p className="hvt-muted">{t("launcher.home.your_products_empty")}</p>
              )}
            </Section>
            <Section title={t("launcher.home.updates")}>
              <ProductCardGrid cards={record.updates} emptyKey="launcher.home.updates_empty" />
            </Section>
            <Section
              title={t("launcher.home.news")}
              actions={
                <a className="hvt-link" href={routeHref({ name: "catalog" })}>
                  {t("launcher.home.to_catalog")}
                </a>
              }
            >
              <ProductCardGrid cards={record.news} emptyKey="launcher.home.news_empty" feature />
            </Section>
            <Section title={t("launcher.home.new_plugins")}>
              <ProductCardGrid cards={record.new_plugins} emptyKey="launcher.home.new_plugins_empty" />
            </Section>
            <Section title={t("launcher.home.announcements")}>
              {record.announcements.length > 0 ? (
                <CardGrid>
                  {record.announcements.map((announcement) => (
                    <AnnouncementCard
                      key={announcement.announcement_id}
                      announcement={announcement}
                      productHref={productHref}
                      onOpenLink={openLink}
                    />
                  ))}
                </CardGrid>
              ) : (
                <p className="hvt-muted">{t("launcher.home.announcements_empty")}</p>
              )}
            </Section>
          </>
        )}
      </QueryView>
    </Page>
  );
}
