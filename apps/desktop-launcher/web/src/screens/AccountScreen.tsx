import { useState } from "react";
import {
  Badge,
  Button,
  Cluster,
  KeyValueList,
  Panel,
  Page,
  Profile,
  QueryView,
  Skeleton,
  Stack,
  StateBadge,
  StatusPill,
  useI18n,
  type Session,
} from "@harventa/ui";
import { useApi } from "../apiContext";
import { navigate, productHref } from "../router";
import { useLauncherActions, useLauncherQuery } from "../store/launcherContext";
import { QUERY_KEYS } from "../store/queryCache";
import { licenceSourceKey } from "./licenceSources";

const SESSION_SKELETON = (
  <>
    <Skeleton variant="title" />
    <Skeleton variant="text" lines={3} />
  </>
);

function LicencesPanel({ simulated }: { simulated: boolean }) {
  const { t } = useI18n();
  const api = useApi();
  const library = useLauncherQuery(QUERY_KEYS.library, api.getLibrary);
  return (
    <Panel
      icon="library"
      title={t("launcher.account.licences")}
      description={t(simulated ? "launcher.account.licences_simulated" : "launcher.account.licences_body")}
    >
      <QueryView query={library} skeleton={<Skeleton variant="text" lines={3} />}>
        {(page) => {
          const licensed = page.items.filter((item) => item.license_source !== null);
          if (licensed.length === 0) return <p className="hvt-muted">{t("launcher.account.licences_empty")}</p>;
          return (
            <KeyValueList
              items={licensed.map((item) => ({
                key: item.card.product_id,
                label: (
                  <a className="hvt-link" href={productHref(item.card.product_id)}>
                    {item.card.title}
                  </a>
                ),
                value: (
                  <Cluster>
                    <StateBadge state={item.card.actions.state} />
                    <span className="hvt-muted">{t(licenceSourceKey(item.license_source!))}</span>
                  </Cluster>
                ),
              }))}
            />
          );
        }}
      </QueryView>
    </Panel>
  );
}

/** Signing in through the store, marked as waiting until it ends; a success opens the library. */
function useSignIn() {
  const { signIn } = useLauncherActions();
  const [waiting, setWaiting] = useState(false);
  const start = async () => {
    setWaiting(true);
    const signedIn = await signIn();
    setWaiting(false);
    if (signedIn) navigate({ name: "library" });
  };
  return { waiting, start };
}

function SessionPanel({ session }: { session: Session }) {
  const { t } = useI18n();
  const { signOut } = useLauncherActions();
  const { waiting, start } = useSignIn();
  const waitingNote = waiting && <p role="status">{t("launcher.account.sign_in_waiting")}</p>;
  const signOutButton = (variant: "ghost" | "secondary") => (
    <Button variant={variant} icon="sign-out" onClick={signOut}>
      {t("launcher.account.sign_out")}
    </Button>
  );

  switch (session.state) {
    case "unavailable":
      return (
        <Stack gap="xl">
          <Profile
            title={t("launcher.account.unavailable_title")}
            status={<Badge>{t("launcher.account.unavailable_badge")}</Badge>}
            description={
              <>
                <p>{t("launcher.account.unavailable_body")}</p>
                <p>{t("launcher.account.unavailable_meanwhile")}</p>
              </>
            }
          />
          <Panel icon="library" title={t("launcher.account.licences")} description={t("launcher.account.licences_unavailable")}>
            <KeyValueList
              items={[
                { key: "sign_in", label: t("launcher.account.fact_sign_in"), value: t("launcher.account.fact_sign_in_browser") },
                { key: "password", label: t("launcher.account.fact_password"), value: t("launcher.account.fact_password_never") },
              ]}
            />
          </Panel>
        </Stack>
      );
    case "signed_out":
      return (
        <Profile
          title={t("launcher.account.sign_in_title")}
          status={session.simulated && <Badge tone="warning">{t("launcher.account.simulated_badge")}</Badge>}
          description={
            <>
              <p>{t("launcher.account.sign_in_body")}</p>
              {session.simulated ? <p>{t("launcher.account.sign_in_simulated")}</p> : waitingNote}
            </>
          }
          actions={
            <Button variant="primary" size="lg" icon="sign-in" busy={waiting} onClick={start}>
              {t("launcher.account.sign_in")}
            </Button>
          }
        />
      );
    case "expired":
      return (
        <Profile
          name={session.display_name}
          title={session.display_name}
          status={<StatusPill tone="warning" icon="clock" label={t("launcher.account.expired_badge")} />}
          description={
            <>
              <p>{t("launcher.account.expired_body")}</p>
              {waitingNote}
            </>
          }
          actions={
            <>
              <Button variant="primary" icon="sign-in" busy={waiting} onClick={start}>
                {t("launcher.account.sign_in_again")}
              </Button>
              {signOutButton("ghost")}
            </>
          }
        />
      );
    case "signed_in":
      return (
        <Stack gap="xl">
          <Profile
            name={session.display_name}
            title={session.display_name}
            status={
              <>
                <StatusPill tone="success" icon="check-circle" label={t("launcher.account.signed_in_badge")} />
                {session.simulated && <Badge tone="warning">{t("launcher.account.simulated_badge")}</Badge>}
              </>
            }
            description={
              <>
                <p>{t(session.simulated ? "launcher.account.signed_in_simulated" : "launcher.account.signed_in_body")}</p>
                <p>{t("launcher.account.sign_out_note")}</p>
              </>
            }
            actions={signOutButton("secondary")}
          />
          <LicencesPanel simulated={session.simulated} />
        </Stack>
      );
  }
}

export function AccountScreen() {
  const { t } = useI18n();
  const api = useApi();
  const session = useLauncherQuery(QUERY_KEYS.session, api.getSession);
  return (
    <Page title={t("launcher.account.title")} description={t("launcher.account.description")}>
      <QueryView query={session} skeleton={SESSION_SKELETON}>
        {(record) => <SessionPanel session={record} />}
      </QueryView>
    </Page>
  );
}
