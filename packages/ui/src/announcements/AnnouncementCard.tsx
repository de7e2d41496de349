import { useI18n } from "../i18n/I18nProvider";
import { announcementKindKey } from "../keys";
import { Badge, Button, type Tone } from "../kit/Button";
import type { IconName } from "../kit/icons";
import type { AnnouncementKind, AnnouncementView } from "../records";
import { RichTextView } from "../content/RichTextView";

const KIND_STYLES: Record<AnnouncementKind, { icon: IconName; tone: Tone }> = {
  news: { icon: "info", tone: "info" },
  new_product: { icon: "star", tone: "accent" },
  update: { icon: "update-circle", tone: "success" },
  maintenance: { icon: "settings", tone: "warning" },
};

export interface AnnouncementLinks {
  /** The launcher's address of a product's page. */
  productHref: (productId: string) => string;
  onOpenLink: (url: string) => void;
}

export function AnnouncementKindBadge({ kind }: { kind: AnnouncementKind }) {
  const { t } = useI18n();
  const style = KIND_STYLES[kind];
  return (
    <Badge tone={style.tone} icon={style.icon}>
      {t(announcementKindKey(kind))}
    </Badge>
  );
}

/** Where the announcement leads: a product page inside the launcher, or a page in the browser. */
export function AnnouncementAction({ announcement, productHref, onOpenLink }: { announcement: AnnouncementView } & AnnouncementLinks) {
  const { t } = useI18n();
  const { link } = announcement;
  if (link?.kind === "product") {
    return (
      <a className="hvt-button hvt-button--secondary hvt-button--sm" href={productHref(link.product_id)}>
        <span className="hvt-button__label">{t("announcement.open_product")}</span>
      </a>
    );
  }
  if (link?.kind === "external") {
    return (
      <Button variant="ghost" size="sm" icon="external-link" onClick={() => onOpenLink(link.url)}>
        {t("announcement.open_link")}
      </Button>
    );
  }
  return null;
}

export function AnnouncementCard({ announcement, productHref, onOpenLink }: { announcement: AnnouncementView } & AnnouncementLinks) {
  const { t, date } = useI18n();
  return (
    <article className="hvt-announcement">
      <div className="hvt-announcement__meta">
        <AnnouncementKindBadge kind={announcement.kind} />
        <span className="hvt-muted">{t("announcement.published", { date: date(announcement.starts_at) })}</span>
      </div>
      <h3 className="hvt-announcement__title">{announcement.title}</h3>
      <RichTextView doc={announcement.body} onOpenLink={onOpenLink} />
      <AnnouncementAction announcement={announcement} productHref={productHref} onOpenLink={onOpenLink} />
    </article>
  );
}
