import {
  archKey,
  Button,
  KeyValueList,
  LoadingRegion,
  Notice,
  osKey,
  Page,
  Panel,
  SelectField,
  Skeleton,
  Stack,
  SwitchRow,
  useI18n,
  type CatalogStatus,
  type DevState,
  type DevStatePatch,
  type HostPreset,
} from "@harventa/ui";
import { useLauncherActions, useLauncherState } from "../store/launcherContext";

const LATENCIES: readonly [number, string][] = [
  [0, "launcher.demo.latency_none"],
  [300, "launcher.demo.latency_short"],
  [1500, "launcher.demo.latency_long"],
];

const HOST_PRESETS: readonly HostPreset[] = ["detected", "windows_x64", "windows_arm64", "macos_arm64", "macos_x64"];

type Switch = "offline" | "server_error" | "session_expired" | "empty_account" | "large_catalog" | "fail_next_download" | "fail_next_verification";

function CatalogSource({ catalog }: { catalog: CatalogStatus }) {
  const { t } = useI18n();
  const { refreshCatalog } = useLauncherActions();
  return (
    <Panel title={t("launcher.demo.source")}>
      <Stack gap="md">
        <KeyValueList
          items={[
            { key: "api", label: t("launcher.demo.source_api"), value: catalog.api_base ?? t("launcher.demo.source_embedded") },
            { key: "environment", label: t("launcher.demo.source_environment"), value: catalog.environment ?? "—" },
            { key: "revision", label: t("launcher.demo.source_revision"), value: catalog.revision !== null ? String(catalog.revision) : "—" },
            { key: "dropped", label: t("launcher.demo.source_dropped"), value: String(catalog.dropped_items) },
          ]}
        />
        <div>
          <Button icon="refresh" busy={catalog.refreshing} onClick={refreshCatalog}>
            {t("launcher.demo.source_refresh")}
          </Button>
        </div>
      </Stack>
    </Panel>
  );
}

function DemoTools({ dev }: { dev: DevState }) {
  const { t, dateTime } = useI18n();
  const catalog = useLauncherState((state) => state.catalog);
  const session = useLauncherState((state) => state.session);
  const { updateDev, signIn, signOut } = useLauncherActions();
  const signedIn = session?.state === "signed_in";
  const host = { os: t(osKey(dev.host.os)), arch: t(archKey(dev.host.arch)), version: dev.host.os_version };
  const hostLabel = (preset: HostPreset) =>
    preset !== "detected"
      ? t(`launcher.demo.host_${preset}`)
      : dev.host.preset === "detected"
        ? t("launcher.demo.host_detected", host)
        : t("launcher.demo.host_detected_plain");
  const change = (patch: DevStatePatch) => updateDev(patch);
  const bound = (key: Switch, label: string, disabled = false) => (
    <SwitchRow
      label={t(`launcher.demo.${label}`)}
      hint={t(`launcher.demo.${label}_hint`)}
      checked={dev[key]}
      disabled={disabled}
      onChange={(checked) => change({ [key]: checked })}
    />
  );
  const latency = LATENCIES.some(([value]) => value === dev.latency_ms) ? dev.latency_ms : 0;

  return (
    <>
      <Notice tone="info">{t("launcher.demo.clock", { date: dateTime(dev.demo_clock) })}</Notice>
      {catalog && <CatalogSource catalog={catalog} />}
      <Panel title={t("launcher.demo.network")}>
        <Stack gap="lg">
          {bound("offline", "offline")}
          {bound("server_error", "server_error")}
          <SelectField
            label={t("launcher.demo.latency")}
            value={String(latency)}
            options={LATENCIES.map(([value, label]) => ({ value: String(value), label: t(label) }))}
            onChange={(value) => change({ latency_ms: Number(value) })}
          />
        </Stack>
      </Panel>
      <Panel title={t("launcher.demo.account")}>
        <Stack gap="lg">
          <SwitchRow
            label={t("launcher.demo.signed_in")}
            hint={t("launcher.demo.signed_in_hint")}
            checked={signedIn}
            onChange={(checked) => (checked ? void signIn() : signOut())}
          />
          {/* Once on it stays operable, so an expired session can be brought back. */}
          {bound("session_expired", "session_expired", !signedIn && !dev.session_expired)}
          {bound("empty_account", "empty_account")}
        </Stack>
      </Panel>
      <Panel title={t("launcher.demo.computer")}>
        <SelectField
          label={t("launcher.demo.host")}
          hint={t("launcher.demo.host_effective", host)}
          value={dev.host.preset}
          options={HOST_PRESETS.map((preset) => ({ value: preset, label: hostLabel(preset) }))}
          onChange={(value) => change({ host: value as HostPreset })}
        />
      </Panel>
      <Panel title={t("launcher.demo.catalog")}>
        <Stack gap="lg">
          {bound("large_catalog", "large_catalog")}
          {bound("fail_next_download", "fail_download")}
          {bound("fail_next_verification", "fail_verification")}
        </Stack>
      </Panel>
    </>
  );
}

export function DemoScreen() {
  const { t } = useI18n();
  const dev = useLauncherState((state) => state.dev);
  if (!dev) {
    return (
      <Page title={t("launcher.demo.title")}>
        <LoadingRegion>
          <Skeleton variant="text" lines={6} />
        </LoadingRegion>
      </Page>
    );
  }
  return (
    <Page title={t("launcher.demo.title")} description={t("launcher.demo.description")} width="form">
      <DemoTools dev={dev} />
    </Page>
  );
}
