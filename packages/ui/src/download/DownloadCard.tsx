import type { ReactNode } from "react";
import { ArtGlow, ProductArt } from "../content/art";
import { ProgressBar, useMonotonicMax, wholePercent } from "../feedback/ProgressBar";
import { Notice } from "../feedback/states";
import { useI18n } from "../i18n/I18nProvider";
import { Badge, Button, StatusPill } from "../kit/Button";
import { Icon, type IconProps } from "../kit/Icon";
import { monogramOf } from "../kit/initials";
import type { CatalogConnection, DownloadState, DownloadTask, MediaRef } from "../records";
import { DOWNLOAD_STATE_STYLES, phaseReached, phaseStatus, PHASES, RUNNING_STATES, TRANSFER_STATES } from "./downloadPhases";

/** A remaining time in hours and minutes, minutes and seconds, or seconds. */
export function EtaText({ seconds }: { seconds: number }) {
  const { t } = useI18n();
  if (seconds >= 3600) {
    return <>{t("product.download.eta_hours", { hours: Math.floor(seconds / 3600), minutes: Math.floor((seconds % 3600) / 60) })}</>;
  }
  if (seconds >= 60) {
    return <>{t("product.download.eta_minutes", { minutes: Math.floor(seconds / 60), seconds: seconds % 60 })}</>;
  }
  return <>{t("product.download.eta_seconds", { seconds })}</>;
}

export interface DownloadActivityProps {
  icon: IconProps["name"];
  title: ReactNode;
  body: ReactNode;
  progress: ReactNode;
  facts: ReactNode;
}

/** A phase without a measurable amount: what happens, an indeterminate bar and what is known. */
export function DownloadActivity({ icon, title, body, progress, facts }: DownloadActivityProps) {
  return (
    <div className="hvt-download__activity">
      <span className="hvt-download__activity-icon" aria-hidden="true">
        <Icon name={icon} />
      </span>
      <div className="hvt-download__activity-text">
        <p className="hvt-download__activity-title">{title}</p>
        <p className="hvt-download__note">{body}</p>
        {progress}
        <p className="hvt-download__facts">{facts}</p>
      </div>
    </div>
  );
}

export interface DownloadCardProps {
  task: DownloadTask;
  /** The address of the product's page. */
  href: string;
  icon?: MediaRef;
  connection?: CatalogConnection;
  /** Marks a task that finished while the user watched. */
  celebrate?: boolean;
  onPause: () => void;
  onResume: () => void;
  onRetry: () => void;
  onCancel: () => void;
}

/** The largest share of the file received so far for this task, never more than what arrived. */
function useFraction(task: DownloadTask): number {
  const share = task.bytes_total > 0 ? Math.min(1, Math.max(0, task.bytes_done / task.bytes_total)) : 0;
  return useMonotonicMax(share, task.task_id);
}

function Phases({ task }: { task: DownloadTask }) {
  const { t } = useI18n();
  const reached = phaseReached(task);
  return (
    <ol className="hvt-download__phases" aria-label={t("product.download.phases", { title: task.title })}>
      {PHASES.map((phase, index) => {
        const status = phaseStatus(task.state, index, reached);
        return (
          <li
            key={phase}
            className={`hvt-download__phase hvt-download__phase--${status}`}
            data-status={status}
            aria-current={status === "current" ? "step" : undefined}
          >
            <span className="hvt-download__marker" aria-hidden="true">
              {status === "done" ? <Icon name="check" size="sm" /> : status === "failed" ? <Icon name="close" size="sm" /> : index + 1}
            </span>
            <span className="hvt-download__phase-label">{t(`product.download.phase_${phase}`)}</span>
            <span className="hvt-visually-hidden">{t(`product.download.phase_${status}`)}</span>
          </li>
        );
      })}
    </ol>
  );
}

function ErrorNotice({ task }: { task: DownloadTask }) {
  const { t } = useI18n();
  if (!task.error) return null;
  return <Notice tone="danger">{t(`product.download.error_${task.error}`)}</Notice>;
}

type LinkState = CatalogConnection | "receiving";

function linkStateOf(task: DownloadTask, connection: CatalogConnection | undefined): { state: LinkState; key: string } {
  if (task.state === "downloading" && task.speed_bytes_per_second > 0) {
    return { state: "receiving", key: "product.download.connection_receiving" };
  }
  if (connection) return { state: connection, key: `product.download.connection_${connection}` };
  return { state: "checking", key: "product.download.speed_measuring" };
}

function TransferView({ task, fraction, bytesText, connection }: { task: DownloadTask; fraction: number; bytesText: string; connection?: CatalogConnection }) {
  const { t, bytes, number } = useI18n();
  const downloading = task.state === "downloading";
  const speed =
    task.speed_bytes_per_second > 0
      ? t("product.download.speed", { speed: bytes(task.speed_bytes_per_second) })
      : t(downloading ? "product.download.speed_measuring" : "product.download.speed_none");
  const link = linkStateOf(task, connection);
  const percent = number(wholePercent(fraction) / 100, { style: "percent" });
  return (
    <>
      <div className="hvt-download__meter">
        <span className="hvt-download__percent" aria-hidden="true">
          {percent}
        </span>
        <ProgressBar
          value={fraction}
          resetKey={task.task_id}
          live={downloading}
          label={t("product.download.progress", { title: task.title })}
          valueText={bytesText}
        />
      </div>
      <dl className="hvt-download__stats">
        <div>
          <dt>{t("product.download.stat_bytes")}</dt>
          <dd>{bytesText}</dd>
        </div>
        <div>
          <dt>{t("product.download.stat_speed")}</dt>
          <dd>{speed}</dd>
        </div>
        <div>
          <dt>{t("product.download.stat_eta")}</dt>
          <dd>{downloading && task.eta_seconds !== null ? <EtaText seconds={task.eta_seconds} /> : t("product.download.eta_unknown")}</dd>
        </div>
        <div>
          <dt>{t("product.download.stat_connection")}</dt>
          <dd>
            <span className={`hvt-download__link-state hvt-download__link-state--${link.state}`}>{t(link.key)}</span>
          </dd>
        </div>
      </dl>
      {task.state === "queued" && <p className="hvt-download__note">{t("product.download.queued")}</p>}
      {task.state === "paused" && <p className="hvt-download__note">{t("product.download.paused", { done: bytes(task.bytes_done) })}</p>}
      <ErrorNotice task={task} />
    </>
  );
}

function Body({ task, fraction, connection }: { task: DownloadTask; fraction: number; connection?: CatalogConnection }) {
  const { t, bytes } = useI18n();
  const bytesText = t("product.download.bytes", { done: bytes(task.bytes_done), total: bytes(task.bytes_total) });
  if (TRANSFER_STATES.includes(task.state) || (task.state === "failed" && phaseReached(task) === 0)) {
    return <TransferView task={task} fraction={fraction} bytesText={bytesText} connection={connection} />;
  }
  switch (task.state) {
    case "verifying":
      return (
        <DownloadActivity
          icon="shield"
          title={t("product.download.verifying_title")}
          body={t("product.download.verifying_body")}
          progress={<ProgressBar value={null} label={t("product.download.progress_verify", { title: task.title })} />}
          facts={bytesText}
        />
      );
    case "installing": {
      const note = t("product.download.installing_note");
      return (
        <DownloadActivity
          icon="program"
          title={t("product.download.installing_title")}
          body={t("product.download.installing_body")}
          progress={<ProgressBar value={null} label={t("product.download.progress_install", { title: task.title })} />}
          facts={task.simulated ? note : `${t("product.download.verified")} · ${note}`}
        />
      );
    }
    case "completed":
      return (
        <div className="hvt-download__ready">
          <span className="hvt-download__seal" aria-hidden="true">
            <Icon name="check" />
          </span>
          <div className="hvt-download__ready-text">
            <p className="hvt-download__ready-title">
              {t(task.kind === "update" ? "product.download.completed_update" : "product.download.completed_install", {
                version: task.version,
              })}
            </p>
            <p className="hvt-download__note">
              {t(task.simulated ? "product.download.completed_simulated" : "product.download.completed_body")}
            </p>
          </div>
        </div>
      );
    case "failed":
      return (
        <>
          <p className="hvt-download__note">{bytesText}</p>
          <ErrorNotice task={task} />
        </>
      );
    default:
      return <p className="hvt-download__note">{t("product.download.cancelled")}</p>;
  }
}

function Actions({ task, onPause, onResume, onRetry, onCancel }: Pick<DownloadCardProps, "task" | "onPause" | "onResume" | "onRetry" | "onCancel">) {
  const { t } = useI18n();
  const action = (text: string, variant: "secondary" | "primary" | "ghost", icon: IconProps["name"], onClick: () => void) => (
    <Button
      size="sm"
      variant={variant}
      icon={icon}
      aria-label={t("product.download.action_label", { action: text, title: task.title })}
      onClick={onClick}
    >
      {text}
    </Button>
  );
  const { state } = task;
  const retryKey = task.error ? `product.download.retry_${task.error}` : "product.download.retry";
  return (
    <div className="hvt-download__actions">
      {(state === "downloading" || state === "queued") && action(t("product.download.pause"), "secondary", "pause", onPause)}
      {state === "paused" && action(t("product.download.resume"), "primary", "play", onResume)}
      {state === "failed" && action(t(retryKey), "primary", "refresh", onRetry)}
      {(TRANSFER_STATES.includes(state) || state === "failed") && action(t("product.download.cancel"), "ghost", "close", onCancel)}
    </div>
  );
}

const isRunning = (state: DownloadState) => RUNNING_STATES.includes(state);

/** One download task from the queue through the download, the SHA-256 check and the installer to its end. */
export function DownloadCard({ task, href, icon, connection, celebrate = false, ...handlers }: DownloadCardProps) {
  const { t } = useI18n();
  const fraction = useFraction(task);
  const style = DOWNLOAD_STATE_STYLES[task.state];
  const url = icon?.url ?? null;
  return (
    <article
      className={`hvt-download${celebrate ? " hvt-download--celebrate" : ""}`}
      data-tilt="hero"
      data-state={task.state}
      data-running={isRunning(task.state) ? "" : undefined}
    >
      <ArtGlow className="hvt-download__glow" url={url} seed={task.product_id} />
      <span className="hvt-download__light" data-tilt-light="" aria-hidden="true" />
      <div className="hvt-download__head">
        <ProductArt url={url} seed={task.product_id} alt={icon?.alt ?? ""} mark={monogramOf(task.title)} />
        <div className="hvt-download__heading">
          <h3 className="hvt-download__title">
            <a className="hvt-download__link" href={href} aria-label={t("product.download.open", { title: task.title })}>
              {task.title}
            </a>
          </h3>
          <p className="hvt-download__meta">
            {t("product.download.meta", { kind: t(`product.download.kind_${task.kind}`), version: task.version })}
          </p>
        </div>
        <div className="hvt-download__badges">
          {task.simulated && <Badge tone="warning">{t("product.download.simulated")}</Badge>}
          <StatusPill tone={style.tone} icon={style.icon} label={t(`product.download.state_${task.state}`)} />
        </div>
      </div>
      {task.state !== "cancelled" && <Phases task={task} />}
      <div className="hvt-download__body" key={task.state}>
        <Body task={task} fraction={fraction} connection={connection} />
      </div>
      <Actions task={task} {...handlers} />
    </article>
  );
}
