import type { ReactNode } from "react";
import { ArtGlow, ProductArt } from "../content/art";
import { useI18n } from "../i18n/I18nProvider";
import { categoryKey, kindKey } from "../keys";
import { monogramOf } from "../kit/initials";
import type { ProductCard } from "../records";
import { ProductBadges, StateBadge } from "./badges";
import { ProductActionsView, type ProductCommand } from "./ProductActionsView";

export interface ProductCardViewProps {
  card: ProductCard;
  href: string;
  onCommand: (action: ProductCommand) => void;
  busy?: boolean;
  wide?: boolean;
  /** One more line of facts below the summary. */
  extra?: ReactNode;
  detailed?: boolean;
  /** The level of the title in the screen's outline: 2 where no section heading stands above the card. */
  headingLevel?: 2 | 3;
}

export function ProductCardView({ card, href, onCommand, busy = false, wide = false, extra, detailed = false, headingLevel = 3 }: ProductCardViewProps) {
  const { t } = useI18n();
  const Title = headingLevel === 2 ? "h2" : "h3";
  const classes = `hvt-product-card${wide ? " hvt-product-card--wide" : ""}${detailed ? " hvt-product-card--detailed" : ""}`;
  return (
    <article className={classes} data-tilt="" data-state={card.actions.state}>
      <ArtGlow className="hvt-product-card__glow" url={card.icon.url} seed={card.product_id} />
      <span className="hvt-product-card__light" data-tilt-light="" aria-hidden="true" />
      <div className="hvt-product-card__top">
        <ProductArt url={card.icon.url} seed={card.product_id} alt={card.icon.alt} mark={monogramOf(card.title)} />
        <div className="hvt-product-card__heading">
          <Title className="hvt-product-card__title">
            <a className="hvt-product-card__link" href={href} aria-label={t("product.card.open", { title: card.title })}>
              {card.title}
            </a>
          </Title>
          <p className="hvt-product-card__meta">
            {t("product.card.meta", { kind: t(kindKey(card.kind)), category: t(categoryKey(card.category)) })}
          </p>
        </div>
      </div>
      <p className="hvt-product-card__summary">{card.summary}</p>
      {extra && <p className="hvt-product-card__extra">{extra}</p>}
      <div className="hvt-product-card__badges">
        <StateBadge state={card.actions.state} />
        <span className="hvt-product-card__tags">
          <ProductBadges badges={card.badges} />
        </span>
      </div>
      <div className="hvt-product-card__cta">
        <ProductActionsView actions={card.actions} title={card.title} onCommand={onCommand} busy={busy} detailed={detailed} size="sm" />
      </div>
    </article>
  );
}
