import { memo, type ReactNode } from "react";
import { CardGrid, ProductCardView, useI18n, type ProductCard } from "@harventa/ui";
import { productHref } from "../router";
import { useLauncherActions, useLauncherState } from "../store/launcherContext";

interface LauncherProductCardProps {
  card: ProductCard;
  wide?: boolean;
  /** With the secondary actions and the reason. */
  detailed?: boolean;
  extra?: ReactNode;
  headingLevel?: 2 | 3;
}

/**
 * One product card whose actions go to the store, busy while the store runs one of them; it renders
 * again only for a new record or when it turns busy or idle, not when a grid around it moves.
 */
export const LauncherProductCard = memo(function LauncherProductCard({ card, wide = false, detailed = false, extra, headingLevel }: LauncherProductCardProps) {
  const busy = useLauncherState((state) => state.busyProduct === card.product_id);
  const { runCommand } = useLauncherActions();
  return (
    <ProductCardView
      card={card}
      href={productHref(card.product_id)}
      busy={busy}
      wide={wide}
      detailed={detailed}
      extra={extra}
      headingLevel={headingLevel}
      onCommand={(action) => runCommand(card, action)}
    />
  );
});

/** Cards in a grid, the first one wide in the feature layout; a muted text without cards. */
export function ProductCardGrid({ cards, emptyKey, feature = false }: { cards: readonly ProductCard[]; emptyKey: string; feature?: boolean }) {
  const { t } = useI18n();
  if (cards.length === 0) return <p className="hvt-muted">{t(emptyKey)}</p>;
  return (
    <CardGrid feature={feature}>
      {cards.map((card, i) => (
        <LauncherProductCard key={card.product_id} card={card} wide={feature && i === 0} />
      ))}
    </CardGrid>
  );
}
