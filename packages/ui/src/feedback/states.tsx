import { Component, type ErrorInfo, type ReactNode } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { Button, type Tone } from "../kit/Button";
import { Icon, type IconProps } from "../kit/Icon";
import { roleOf, TONE_ICONS } from "./tones";

export interface NoticeProps {
  tone?: Tone;
  icon?: IconProps["name"];
  title?: ReactNode;
  children?: ReactNode;
  action?: ReactNode;
}

export function Notice({ tone = "info", icon, title, children, action }: NoticeProps) {
  return (
    <div className={`hvt-notice hvt-notice--${tone}`} role={roleOf(tone)}>
      <Icon name={icon ?? TONE_ICONS[tone]} />
      <div className="hvt-notice__text">
        {title && <p className="hvt-notice__title">{title}</p>}
        {children}
      </div>
      {action && <div className="hvt-notice__action">{action}</div>}
    </div>
  );
}

export interface EmptyStateProps {
  icon?: IconProps["name"];
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon = "info", title, description, action }: EmptyStateProps) {
  return (
    <div className="hvt-empty">
      <Icon name={icon} size="xl" />
      <h2 className="hvt-empty__title">{title}</h2>
      {description && <p className="hvt-empty__description">{description}</p>}
      {action && <div className="hvt-empty__action">{action}</div>}
    </div>
  );
}

export interface ErrorStateProps {
  title?: ReactNode;
  message?: ReactNode;
  onRetry?: () => void;
  retrying?: boolean;
}

export function ErrorState({ title, message, onRetry, retrying = false }: ErrorStateProps) {
  const { t } = useI18n();
  return (
    <div className="hvt-empty hvt-empty--error" role="alert">
      <Icon name="error" size="xl" />
      <h2 className="hvt-empty__title">{title ?? t("ui.state.error")}</h2>
      {message && <p className="hvt-empty__description">{message}</p>}
      {onRetry && (
        <div className="hvt-empty__action">
          <Button variant="primary" icon="refresh" busy={retrying} onClick={onRetry}>
            {t("ui.action.retry")}
          </Button>
        </div>
      )}
    </div>
  );
}

export function CrashFallback({ onRetry }: { onRetry: () => void }) {
  const { t } = useI18n();
  return <ErrorState message={t("ui.state.unexpected")} onRetry={onRetry} />;
}

/** Contains a rendering failure below it: logs it and shows the crash fallback until retried. */
export class ErrorBoundary extends Component<{ children?: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(error, info.componentStack);
  }

  override render() {
    if (this.state.failed) return <CrashFallback onRetry={() => this.setState({ failed: false })} />;
    return this.props.children;
  }
}

export function LoadingRegion({ children }: { children?: ReactNode }) {
  const { t } = useI18n();
  return (
    <div className="hvt-loading" role="status" aria-busy="true">
      <span className="hvt-visually-hidden">{t("ui.state.loading")}</span>
      {children}
    </div>
  );
}

export interface SkeletonProps {
  variant?: "text" | "title" | "block" | "circle" | "card";
  lines?: number;
}

export function Skeleton({ variant = "text", lines = 1 }: SkeletonProps) {
  if (variant === "card") {
    return (
      <div className="hvt-skeleton-card" aria-hidden="true">
        <div className="hvt-skeleton hvt-skeleton--block" />
        <div className="hvt-skeleton hvt-skeleton--title" />
        <div className="hvt-skeleton hvt-skeleton--text" />
        <div className="hvt-skeleton hvt-skeleton--text hvt-skeleton--short" />
      </div>
    );
  }
  if (variant === "text" && lines > 1) {
    return (
      <div className="hvt-skeleton-lines" aria-hidden="true">
        {Array.from({ length: lines }, (_, i) => (
          <div key={i} className={`hvt-skeleton hvt-skeleton--text${i === lines - 1 ? " hvt-skeleton--short" : ""}`} />
        ))}
      </div>
    );
  }
  return <div className={`hvt-skeleton hvt-skeleton--${variant}`} aria-hidden="true" />;
}
