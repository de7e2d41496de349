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

/**
 * A fraction in whole percents, rounded down so that 99.6 % does not claim the
 * whole amount; the small allowance keeps 0.29 × 100 = 28.999… at 29.
 */
export function wholePercent(fraction: number): number {
  return Math.floor(fraction * 100 + 1e-9);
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
  const percent = wholePercent(fraction);
  const classes = `hvt-progress${indeterminate ? " hvt-progress--indeterminate" : live ? " hvt-progress--live" : ""}`;
  return (
    <div
      className={classes}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={indeterminate ? undefined : percent}
      aria-valuetext={indeterminate ? t("ui.progress.indeterminate") : (valueText ?? number(percent / 100, { style: "percent" }))}
      style={{ "--hvt-progress": String(indeterminate ? 1 : fraction) } as CSSProperties}
    >
      <div className="hvt-progress__fill" />
      {live && !indeterminate && <div className="hvt-progress__sheen" aria-hidden="true" />}
    </div>
  );
}
