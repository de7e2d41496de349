import { useState } from "react";
import {
  AppearancePicker,
  Button,
  ConfirmDialog,
  KeyValueList,
  LoadingRegion,
  Page,
  Panel,
  RadioGroup,
  SelectField,
  Skeleton,
  Stack,
  StatusPill,
  useAppearance,
  useI18n,
  type AppInfo,
  type CatalogConnection,
  type CatalogStatus,
  type ChannelPreference,
  type ReduceMotion,
  type Session,
  type Settings,
  type Tone,
} from "@harventa/ui";
import { useLauncherActions, useLauncherState } from "../store/launcherContext";

const BANDWIDTH_OPTIONS: readonly [number, string][] = [
  [0, "launcher.settings.bandwidth_none"],
  [8000, "launcher.settings.bandwidth_1"],
  [40000, "launcher.settings.bandwidth_5"],
  [80000, "launcher.settings.bandwidth_10"],
];

const CONNECTIONS: Record<CatalogConnection, { label: string; tone: Tone }> = {
  online: { label: "launcher.settings.connection_online", tone: "success" },
  checking: { label: "launcher.settings.connection_checking", tone: "neutral" },
  offline: { label: "launcher.settings.connection_offline", tone: "warning" },
  server_error: { label: "launcher.settings.connection_server_error", tone: "danger" },
};

const ENVIRONMENTS: Record<string, string> = {
  local: "launcher.settings.environment_local",
  staging: "launcher.settings.environment_staging",
  production: "launcher.settings.environment_production",
};

/**
 * The account mode of this build. A signed-out or signed-in session says
 * whether it is simulated; for an expired one, or before the session is known,
 * a catalog without a service address means the demo configuration, whose
 * account is simulated.
 */
function accountLineKey(session: Session | null, catalog: CatalogStatus | null): string {
  if (session?.state === "unavailable") return "launcher.settings.account_unavailable";
  const simulated = session && "simulated" in session ? session.simulated : catalog !== null && catalog.api_base === null;
  return simulated ? "launcher.settings.account_simulated" : "launcher.settings.account_sites";
}

function BackendStatus() {
  const { t, dateTime } = useI18n();
  const catalog = useLauncherState((state) => state.catalog);
  const { refreshCatalog } = useLauncherActions();
  if (!catalog) return <Skeleton variant="text" lines={3} />;
  const connection = CONNECTIONS[catalog.connection];
  const environment = catalog.environment !== null && Object.hasOwn(ENVIRONMENTS, catalog.environment) ? ENVIRONMENTS[catalog.environment]! : "launcher.settings.not_available";
  return (
    <Stack gap="md">
      <KeyValueList
        items={[
          {
            key: "connection",
            label: t("launcher.settings.connection"),
            value: (
              <StatusPill
                tone={connection.tone}
                icon={catalog.connection === "online" ? "check-circle" : "offline"}
                label={t(connection.label)}
              />
            ),
          },
          { key: "environment", label: t("launcher.settings.environment"), value: t(environment) },
          { key: "origin", label: t("launcher.settings.origin"), value: t(`launcher.settings.origin_${catalog.origin ?? "none"}`) },
          {
            key: "fetched_at",
            label: t("launcher.settings.fetched_at"),
            value: catalog.fetched_at !== null ? dateTime(catalog.fetched_at) : t("launcher.settings.not_available"),
          },
        ]}
      />
      <div>
        <Button icon="refresh" busy={catalog.refreshing} onClick={refreshCatalog}>
          {t("launcher.settings.check_now")}
        </Button>
      </div>
    </Stack>
  );
}

function About({ info, settings }: { info: AppInfo | null; settings: Settings }) {
  const { t } = useI18n();
  const session = useLauncherState((state) => state.session);
  const catalog = useLauncherState((state) => state.catalog);
  if (!info) return <Skeleton variant="text" lines={4} />;
  return (
    <KeyValueList
      items={[
        { key: "version", label: t("launcher.settings.version"), value: info.version },
        { key: "build", label: t("launcher.settings.build"), value: t(`launcher.settings.build_${info.build_channel}`) },
        { key: "identifier", label: t("launcher.settings.identifier"), value: info.identifier },
        { key: "account", label: t("launcher.settings.account"), value: t(accountLineKey(session, catalog)) },
        { key: "download_dir", label: t("launcher.settings.download_dir"), value: settings.download_dir },
        { key: "self_update", label: t("launcher.settings.self_update"), value: t("launcher.settings.self_update_value") },
      ]}
    />
  );
}

export function SettingsScreen() {
  const { t } = useI18n();
  const info = useLauncherState((state) => state.info);
  const settings = useLauncherState((state) => state.settings);
  const { updateSettings } = useLauncherActions();
  const [appearance, setAppearance] = useAppearance();
  const [confirmingBeta, setConfirmingBeta] = useState(false);

  if (!settings) {
    return (
      <Page title={t("launcher.settings.title")}>
        <LoadingRegion>
          <Skeleton variant="title" />
          <Skeleton variant="text" lines={4} />
        </LoadingRegion>
      </Page>
    );
  }

  const bandwidth = BANDWIDTH_OPTIONS.some(([value]) => value === settings.bandwidth_limit_kbps) ? settings.bandwidth_limit_kbps : 0;
  const chooseChannel = (channel: ChannelPreference) => {
    if (channel === "beta") setConfirmingBeta(true);
    else updateSettings({ channel });
  };

  return (
    <Page title={t("launcher.settings.title")} description={t("launcher.settings.description")} width="form">
      <Stack gap="xl">
        <Panel icon="eye" title={t("launcher.settings.appearance")} description={t("launcher.settings.appearance_hint")}>
          <AppearancePicker
            legend={t("launcher.settings.appearance_legend")}
            value={appearance}
            onChange={setAppearance}
            styles={{
              ossidiana: { label: t("launcher.settings.style_ossidiana"), hint: t("launcher.settings.style_ossidiana_hint") },
              officina: { label: t("launcher.settings.style_officina"), hint: t("launcher.settings.style_officina_hint") },
              proiezione: { label: t("launcher.settings.style_proiezione"), hint: t("launcher.settings.style_proiezione_hint") },
            }}
            schemes={{ dark: t("launcher.settings.scheme_dark"), light: t("launcher.settings.scheme_light") }}
            defaultLabel={t("launcher.settings.default")}
          />
        </Panel>
        <Panel icon="settings" title={t("launcher.settings.accessibility")} description={t("launcher.settings.accessibility_hint")}>
          <RadioGroup
            name="motion"
            legend={t("launcher.settings.motion")}
            value={settings.reduce_motion}
            options={[
              { value: "system", label: t("launcher.settings.motion_system"), hint: t("launcher.settings.motion_system_hint") },
              { value: "on", label: t("launcher.settings.motion_on"), hint: t("launcher.settings.motion_on_hint") },
              { value: "off", label: t("launcher.settings.motion_off") },
            ]}
            onChange={(value) => updateSettings({ reduce_motion: value as ReduceMotion })}
          />
        </Panel>
        <Panel icon="download" title={t("launcher.settings.downloads")} description={t("launcher.settings.downloads_hint")}>
          <Stack gap="lg">
            <RadioGroup
              name="channel"
              legend={t("launcher.settings.channel")}
              value={settings.channel}
              options={[
                { value: "stable", label: t("launcher.settings.channel_stable"), hint: t("launcher.settings.channel_stable_hint") },
                { value: "beta", label: t("launcher.settings.channel_beta"), hint: t("launcher.settings.channel_beta_hint") },
              ]}
              onChange={(value) => chooseChannel(value as ChannelPreference)}
            />
            <SelectField
              label={t("launcher.settings.bandwidth")}
              hint={t("launcher.settings.bandwidth_hint")}
              value={String(bandwidth)}
              options={BANDWIDTH_OPTIONS.map(([value, label]) => ({ value: String(value), label: t(label) }))}
              onChange={(value) => updateSettings({ bandwidth_limit_kbps: Number(value) })}
            />
          </Stack>
        </Panel>
        <Panel icon="refresh" title={t("launcher.settings.backend")} description={t("launcher.settings.backend_hint")}>
          <BackendStatus />
        </Panel>
        <Panel icon="info" title={t("launcher.settings.about")}>
          <About info={info} settings={settings} />
        </Panel>
      </Stack>
      <ConfirmDialog
        open={confirmingBeta}
        title={t("launcher.settings.beta_title")}
        confirmLabel={t("launcher.settings.beta_confirm")}
        onCancel={() => setConfirmingBeta(false)}
        onConfirm={() => {
          setConfirmingBeta(false);
          updateSettings({ channel: "beta" });
        }}
      >
        <p>{t("launcher.settings.beta_body")}</p>
      </ConfirmDialog>
    </Page>
  );
}
