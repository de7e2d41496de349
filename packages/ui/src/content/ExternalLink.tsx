import type { MouseEvent, ReactNode } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { Icon } from "../kit/Icon";

export interface ExternalLinkProps {
  href: string;
  children?: ReactNode;
  /** Asked to open the address in the system browser; the web view itself never follows the link. */
  onOpenLink: (href: string) => void;
}

/** A link to an https address, opened outside the page; any other address shows its text only. */
export function ExternalLink({ href, children, onOpenLink }: ExternalLinkProps) {
  const { t } = useI18n();
  if (!href.startsWith("https://")) return <>{children}</>;
  const open = (event: MouseEvent) => {
    event.preventDefault();
    onOpenLink(href);
  };
  return (
    <a
      className="hvt-link"
      href={href}
      rel="noopener noreferrer"
      onClick={open}
      onAuxClick={(event) => {
        if (event.button === 1) open(event);
      }}
    >
      {children}
      <Icon name="external-link" size="sm" />
      <span className="hvt-visually-hidden">{t("ui.link.external")}</span>
    </a>
  );
}
