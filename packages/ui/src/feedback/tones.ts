import type { Tone } from "../kit/Button";
import type { IconName } from "../kit/icons";

export const TONE_ICONS: Record<Tone, IconName> = {
  neutral: "info",
  accent: "info",
  info: "info",
  success: "check-circle",
  warning: "warning",
  danger: "error",
};

/** Danger is announced at once; everything else politely. */
export const roleOf = (tone: Tone) => (tone === "danger" ? "alert" : "status");
