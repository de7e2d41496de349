import type { Tone } from "../kit/Button";
import type { IconName } from "../kit/icons";
import type { Badge, PrimaryAction, ProductState, SecondaryAction } from "../records";

interface Style {
  icon: IconName;
  tone: Tone;
}

export const STATE_STYLES: Record<ProductState, Style> = {
  ownership_unknown: { icon: "user", tone: "neutral" },
  not_owned: { icon: "lock", tone: "neutral" },
  owned: { icon: "check", tone: "neutral" },
  installed: { icon: "check-circle", tone: "success" },
  updatable: { icon: "update-circle", tone: "accent" },
  not_compatible: { icon: "ban", tone: "warning" },
  revoked: { icon: "lock", tone: "danger" },
  pending_verification: { icon: "clock", tone: "info" },
  unavailable: { icon: "archive", tone: "neutral" },
};

/** A primary action is a button of a variant, or a status shown as text. */
export type PrimaryStyle = { icon: IconName; variant: "primary" | "secondary" } | { icon: IconName; variant: "status" };

export const PRIMARY_STYLES: Record<PrimaryAction, PrimaryStyle> = {
  buy_on_site: { icon: "external-link", variant: "primary" },
  sign_in: { icon: "sign-in", variant: "primary" },
  claim_free: { icon: "gift", variant: "primary" },
  install: { icon: "download", variant: "primary" },
  update: { icon: "update-circle", variant: "primary" },
  open: { icon: "play", variant: "primary" },
  view_included: { icon: "bundle", variant: "secondary" },
  pause: { icon: "pause", variant: "secondary" },
  resume: { icon: "play", variant: "primary" },
  retry: { icon: "refresh", variant: "primary" },
  queued: { icon: "clock", variant: "status" },
  verifying: { icon: "shield", variant: "status" },
  installing: { icon: "download", variant: "status" },
  installed: { icon: "check-circle", variant: "status" },
  not_compatible: { icon: "ban", variant: "status" },
  license_revoked: { icon: "lock", variant: "status" },
  pending_verification: { icon: "clock", variant: "status" },
  unavailable: { icon: "archive", variant: "status" },
  account_unavailable: { icon: "user", variant: "status" },
};

export const SECONDARY_ICONS: Record<SecondaryAction, IconName> = {
  view_on_site: "external-link",
  sign_in: "sign-in",
  open: "play",
  uninstall: "trash",
  cancel_download: "close",
};

export const BADGE_STYLES: Record<Badge, Style> = {
  new: { icon: "star", tone: "accent" },
  beta: { icon: "flask", tone: "info" },
  free: { icon: "gift", tone: "success" },
  archived: { icon: "archive", tone: "neutral" },
};
