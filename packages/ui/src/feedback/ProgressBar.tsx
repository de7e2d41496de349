import { useState, type CSSProperties } from "react";
import { useI18n } from "../i18n/I18nProvider";

/** The largest value seen since `key` last changed. */
export function useMonotonicMax(value: number, key: unknown): number {
  const [kept, setKept] = useState({ key, max: value });
  let next = kept;
  if (!Object.is(kept.key, key)) next = { key, max: value };
  else if (value > kept.max) next = { key, max: value };
  if (next !== kept) setKept(next);
  return next.max;
}

export interface ProgressBarProps {
  /** A fraction from 0 to 1, or null while the amount is unknown. */
  value: number | null;
  label: string;
  valueText?: string;
  /** While the key stays the same the bar never goes back. */
  resetKey?: string;
  /** Adds the moving sheen of a running download. */
  live?: boolean;
}

export function ProgressBar({ value, label, valueText, resetKey = "", live = false }: ProgressBarProps) {
  const { t, number } = useI18n();
  const indeterminate = value === null;
  const limited = value !== null && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;
  const fraction = useMonotonicMax(limited, resetKey);
  const classes = `hvt-progress${indeterminate ? " hvt-progress--indeterminate" : live ? " hvt-progress--live" : ""}`;
  return (
    <div
      className={classes}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={indeterminate ? undefined : Math.round(fraction * 100)}
      aria-valuetext={indeterminate ? t("ui.progress.indeterminate") : (valueText ?? number(fraction, { style: "percent" }))}
      style={{ "--hvt-progress": String(indeterminate ? 1 : fraction) } as CSSProperties}
    >
      <div className="hvt-progress__fill" />
      {live && !indeterminate && <div className="hvt-progress__sheen" aria-hidden="true" />}
    </div>
  );
}
