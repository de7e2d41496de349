import { useI18n } from "../i18n/I18nProvider";
import { actionKey, secondaryKey } from "../keys";
import { Button, type ButtonSize } from "../kit/Button";
import { Icon } from "../kit/Icon";
import type { PrimaryAction, ProductActions, SecondaryAction } from "../records";
import { useReasonText } from "./badges";
import { PRIMARY_STYLES, SECONDARY_ICONS } from "./productStyles";

/** A product action the user chose; the launcher's store runs it. */
export type ProductCommand = PrimaryAction | SecondaryAction;

export interface ProductActionsViewProps {
  actions: ProductActions;
  title: string;
  onCommand: (action: ProductCommand) => void;
  /** Adds the secondary actions and always shows the reason. */
  detailed?: boolean;
  /** The primary action is running. */
  busy?: boolean;
  size?: ButtonSize;
}

export function ProductActionsView({ actions, title, onCommand, detailed = false, busy = false, size = "md" }: ProductActionsViewProps) {
  const { t } = useI18n();
  const reasonText = useReasonText();
  const { action, enabled } = actions.primary;
  const style = PRIMARY_STYLES[action];
  return (
    <div className="hvt-cta" role="group" aria-label={t("product.cta.label", { title })}>
      <div className="hvt-cta__row">
        {style.variant === "status" ? (
          <span className={`hvt-cta__status hvt-cta__status--${size}`}>
            <Icon name={style.icon} size="sm" />
            {t(actionKey(action))}
          </span>
        ) : (
          <Button variant={style.variant} icon={style.icon} size={size} disabled={!enabled} busy={busy} onClick={() => onCommand(action)}>
            {t(actionKey(action))}
          </Button>
        )}
        {detailed &&
          actions.secondary.map((secondary) => (
            <Button key={secondary} variant="ghost" size={size} icon={SECONDARY_ICONS[secondary]} onClick={() => onCommand(secondary)}>
              {t(secondaryKey(secondary))}
            </Button>
          ))}
      </div>
      {(detailed || !enabled) && <p className="hvt-cta__reason">{reasonText(actions.reason)}</p>}
    </div>
  );
}
