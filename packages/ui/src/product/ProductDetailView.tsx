import { useState } from "react";
import { ArtGlow, ProductArt } from "../content/art";
import { DataTable, type Column } from "../content/DataTable";
import { RichTextView } from "../content/RichTextView";
import { Tabs } from "../content/Tabs";
import { Glass } from "../effects/Glass";
import { useI18n } from "../i18n/I18nProvider";
import { archKey, categoryKey, channelKey, formatKey, kindKey, osKey } from "../keys";
import { Button } from "../kit/Button";
import { Icon } from "../kit/Icon";
import { monogramOf } from "../kit/initials";
import type { Compatibility, ProductDetail, ProductRef } from "../records";
import { ProductBadges, StateBadge } from "./badges";
import { Gallery } from "./Gallery";
import { ProductActionsView, type ProductCommand } from "./ProductActionsView";

export interface ProductDetailViewProps {
  detail: ProductDetail;
  onCommand: (action: ProductCommand) => void;
  onOpenLink: (url: string) => void;
  productHref: (productId: string) => string;
  busy?: boolean;
  headingLevel?: 1 | 2;
}

type SectionId = "description" | "requirements" | "compatibility" | "changelog";

/** The body of a product's page: hero with actions, gallery, four tabs and the related bundles. */
export function ProductDetailView({ detail, onCommand, onOpenLink, productHref, busy = false, headingLevel = 1 }: ProductDetailViewProps) {
  const { t } = useI18n();
  const [section, setSection] = useState<SectionId>("description");
  const { card } = detail;
  const { actions } = card;
  const Title = headingLevel === 1 ? "h1" : "h2";
  const siteOffered = actions.primary.action === "buy_on_site" || actions.secondary.includes("view_on_site");
  const siteUrl = card.site_url;

  return (
    <div className="hvt-product">
      <div className="hvt-product__hero" data-tilt="stage">
        <ArtGlow className="hvt-product__glow" url={card.icon.url} seed={card.product_id} depth={-28} />
        <div className="hvt-product__header">
          <div className="hvt-product__icon" data-tilt-depth="14" data-tilt-rotate="10">
            <ProductArt url={card.icon.url} seed={card.product_id} alt={card.icon.alt} mark={monogramOf(card.title)} />
            <span className="hvt-product__gloss" aria-hidden="true" />
          </div>
          <div className="hvt-product__heading">
            <p className="hvt-product__meta">
              {t("product.card.meta", { kind: t(kindKey(card.kind)), category: t(categoryKey(card.category)) })}
            </p>
            <Title className="hvt-product__title">{card.title}</Title>
            <p className="hvt-product__summary">{card.summary}</p>
            <div className="hvt-product__badges">
              <StateBadge state={actions.state} />
              <ProductBadges badges={card.badges} />
            </div>
          </div>
        </div>
        <Glass className="hvt-product__actions">
          <ProductActionsView actions={actions} title={card.title} onCommand={onCommand} busy={busy} detailed />
          <ul className="hvt-product__versions">
            {actions.installed_version && <li>{t("product.details.installed_version", { version: actions.installed_version })}</li>}
            {actions.available_version && <li>{t("product.details.available_version", { version: actions.available_version })}</li>}
          </ul>
          {siteUrl && !siteOffered && (
            <Button variant="ghost" icon="external-link" onClick={() => onOpenLink(siteUrl)}>
              {t("product.details.official_page")}
            </Button>
          )}
        </Glass>
        <span className="hvt-product__light" data-tilt-light="" aria-hidden="true" />
      </div>
      {detail.gallery.length > 0 && <Gallery images={detail.gallery} seed={card.product_id} title={card.title} />}
      <Tabs
        label={t("product.details.sections")}
        value={section}
        onChange={(id) => setSection(id as SectionId)}
        tabs={[
          { id: "description", label: t("product.details.description"), panel: <RichTextView doc={detail.description} onOpenLink={onOpenLink} /> },
          { id: "requirements", label: t("product.details.requirements"), panel: <Requirements detail={detail} /> },
          { id: "compatibility", label: t("product.details.compatibility"), panel: <CompatibilityTable rows={detail.compatibility} /> },
          { id: "changelog", label: t("product.details.changelog"), panel: <Changelog detail={detail} onOpenLink={onOpenLink} /> },
        ]}
      />
      <Related detail={detail} productHref={productHref} />
    </div>
  );
}

function Requirements({ detail }: { detail: ProductDetail }) {
  const { t } = useI18n();
  const { formats, platforms } = detail.card;
  return (
    <div className="hvt-product__facts">
      {detail.requirements.length > 0 ? (
        <ul>
          {detail.requirements.map((requirement, i) => (
            <li key={i}>{requirement}</li>
          ))}
        </ul>
      ) : (
        <p className="hvt-muted">{t("product.details.no_requirements")}</p>
      )}
      <dl className="hvt-product__dl">
        <dt>{t("product.details.formats")}</dt>
        <dd>{formats.map((format) => t(formatKey(format))).join(" · ")}</dd>
        <dt>{t("product.details.platforms")}</dt>
        <dd>{platforms.length > 0 ? platforms.map((os) => t(osKey(os))).join(" · ") : "—"}</dd>
        {detail.tags.length > 0 && (
          <>
            <dt>{t("product.details.tags")}</dt>
            <dd>{detail.tags.join(" · ")}</dd>
          </>
        )}
      </dl>
    </div>
  );
}

function CompatibilityTable({ rows }: { rows: readonly Compatibility[] }) {
  const { t } = useI18n();
  if (rows.length === 0) return <p className="hvt-muted">{t("product.details.no_builds")}</p>;
  const thisMachine = t("product.details.this_machine");
  const columns: Column<Compatibility>[] = [
    { key: "os", header: t("product.details.os"), render: (row) => t(osKey(row.os)) },
    { key: "arch", header: t("product.details.arch"), render: (row) => t(archKey(row.arch)) },
    { key: "min_os", header: t("product.details.min_os"), render: (row) => row.min_os ?? t("product.details.any_os") },
    { key: "version", header: t("product.details.version"), render: (row) => `${row.version} (${t(channelKey(row.channel))})` },
    { key: "this_machine", header: thisMachine, render: (row) => row.this_machine && <Icon name="check" label={thisMachine} /> },
  ];
  return (
    <DataTable caption={t("product.details.compatibility")} columns={columns} rows={rows} rowKey={(row) => `${row.os}-${row.arch}`} />
  );
}

function Changelog({ detail, onOpenLink }: { detail: ProductDetail; onOpenLink: (url: string) => void }) {
  const { t, date } = useI18n();
  if (detail.changelog.length === 0) return <p className="hvt-muted">{t("product.details.no_changelog")}</p>;
  return (
    <ol className="hvt-product__changelog">
      {detail.changelog.map((entry) => (
        <li key={`${entry.version}-${entry.channel}`}>
          <h3 className="hvt-product__release">
            {t("product.details.release", { version: entry.version })}
            <span className="hvt-muted">
              {` · ${t(channelKey(entry.channel))} · ${t("product.details.released", { date: date(entry.published_at) })}`}
            </span>
          </h3>
          {entry.notes && <RichTextView doc={entry.notes} onOpenLink={onOpenLink} />}
        </li>
      ))}
    </ol>
  );
}

function RelatedList({ title, products, productHref }: { title: string; products: readonly ProductRef[]; productHref: (id: string) => string }) {
  if (products.length === 0) return null;
  return (
    <section className="hvt-product__related-section">
      <h2 className="hvt-product__related-title">{title}</h2>
      <ul>
        {products.map((product) => (
          <li key={product.product_id}>
            <a className="hvt-link" href={productHref(product.product_id)}>
              {product.title}
            </a>
          </li>
        ))}
      </ul>
    </section>
  );
}

function Related({ detail, productHref }: { detail: ProductDetail; productHref: (id: string) => string }) {
  const { t } = useI18n();
  if (detail.bundle_items.length === 0 && detail.included_in.length === 0) return null;
  return (
    <div className="hvt-product__related">
      <RelatedList title={t("product.details.included")} products={detail.bundle_items} productHref={productHref} />
      <RelatedList title={t("product.details.included_in")} products={detail.included_in} productHref={productHref} />
    </div>
  );
}
