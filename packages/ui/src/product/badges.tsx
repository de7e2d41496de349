import { useCallback } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { archKey, badgeKey, osKey, reasonKey, stateKey } from "../keys";
import { Badge, StatusPill } from "../kit/Button";
import type { ActionReason, Badge as BadgeName, ProductState } from "../records";
import { BADGE_STYLES, STATE_STYLES } from "./productStyles";

/** The text of an action reason, with its operating system, architecture or required version filled in. */
export function useReasonText(): (reason: ActionReason) => string {
  const { t } = useI18n();
  return useCallback(
    (reason: ActionReason) => {
      switch (reason.code) {
        case "no_build_for_os":
          return t(reasonKey(reason), { os: t(osKey(reason.os)) });
        case "architecture_not_supported":
          return t(reasonKey(reason), { arch: t(archKey(reason.arch)) });
        case "os_too_old":
          return t(reasonKey(reason), { required: reason.required });
        default:
          return t(reasonKey(reason));
      }
    },
    [t],
  );
}

export function StateBadge({ state }: { state: ProductState }) {
  const { t } = useI18n();
  const style = STATE_STYLES[state];
  return <StatusPill tone={style.tone} icon={style.icon} label={t(stateKey(state))} />;
}

export function ProductBadges({ badges }: { badges: readonly BadgeName[] }) {
  const { t } = useI18n();
  return badges.map((badge) => (
    <Badge key={badge} tone={BADGE_STYLES[badge].tone} icon={BADGE_STYLES[badge].icon}>
      {t(badgeKey(badge))}
    </Badge>
  ));
}
