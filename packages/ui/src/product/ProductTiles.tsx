import { useI18n } from "../i18n/I18nProvider";
import { stateKey } from "../keys";
import { tintOf } from "../kit/art";
import { Icon } from "../kit/Icon";
import { monogramOf } from "../kit/initials";
import type { ProductCard } from "../records";
import { STATE_STYLES } from "./productStyles";

/** A compact link to a product: thumbnail, title and state. */
export function ProductTile({ card, href }: { card: ProductCard; href: string }) {
  const { t } = useI18n();
  const state = STATE_STYLES[card.actions.state];
  return (
    <a className="hvt-tile" href={href}>
      {card.icon.url ? (
        <img className="hvt-tile__thumb" src={card.icon.url} alt="" loading="lazy" />
      ) : (
        <span className={`hvt-tile__thumb hvt-art--tint-${tintOf(card.product_id)}`} aria-hidden="true">
          {monogramOf(card.title)}
        </span>
      )}
      <span className="hvt-tile__text">
        <span className="hvt-tile__title">{card.title}</span>
        <span className={`hvt-tile__state hvt-tile__state--${state.tone}`}>
          <Icon name={state.icon} size="sm" />
          {t(stateKey(card.actions.state))}
        </span>
      </span>
      <Icon name="chevron-right" size="sm" />
    </a>
  );
}

export function ProductTiles({ cards, productHref }: { cards: readonly ProductCard[]; productHref: (productId: string) => string }) {
  return (
    <ul className="hvt-tiles">
      {cards.map((card) => (
        <li key={card.product_id}>
          <ProductTile card={card} href={productHref(card.product_id)} />
        </li>
      ))}
    </ul>
  );
}
