import { useRef, type MouseEvent, type ReactNode } from "react";
import { Glass } from "../effects/Glass";
import { useSurfaceEffects } from "../effects/useSurfaceEffects";
import { useI18n } from "../i18n/I18nProvider";
import { Icon } from "../kit/Icon";
import { NavList, type NavItem } from "./NavList";

export const MAIN_ID = "hvt-main";

export interface AppShellProps {
  productName: ReactNode;
  /** The address of the brand's image. */
  brandMark?: string;
  /** "launcher" switches on the glass look and the pointer effects. */
  theme?: string;
  navItems: readonly NavItem[];
  activeId?: string;
  bottomItems?: readonly NavItem[];
  toolbar?: ReactNode;
  headerExtra?: ReactNode;
  topBar?: ReactNode;
  frame?: "none" | "production";
  footer?: ReactNode;
  /** Declares the data as synthetic: a banner, and the placeholder notes on artwork. */
  syntheticData?: boolean;
  children?: ReactNode;
}

export function SyntheticBanner() {
  const { t } = useI18n();
  return (
    <div className="hvt-synthetic-banner" role="note">
      <Icon name="info" size="sm" />
      {t("ui.banner.synthetic")}
    </div>
  );
}

/** The page's frame: navigation column, the one scrolling main region with toolbar and header, skip link and banner. */
export function AppShell({
  productName,
  brandMark,
  theme,
  navItems,
  activeId,
  bottomItems = [],
  toolbar,
  headerExtra,
  topBar,
  frame = "none",
  footer,
  syntheticData = false,
  children,
}: AppShellProps) {
  const { t } = useI18n();
  const glass = theme === "launcher";
  const main = useRef<HTMLElement>(null);
  useSurfaceEffects(glass);

  // The skip link moves the focus and leaves the location alone: the fragment may be a route.
  const skipToMain = (event: MouseEvent) => {
    event.preventDefault();
    main.current?.focus();
  };

  const navigation = (
    <>
      <div className="hvt-nav__brand">
        {brandMark && <img className="hvt-nav__mark" src={brandMark} alt="" />}
        <span className="hvt-nav__name">{productName}</span>
      </div>
      <NavList items={navItems} activeId={activeId} liquid={glass} />
      <div className="hvt-nav__bottom">
        {bottomItems.length > 0 && <NavList items={bottomItems} activeId={activeId} liquid={glass} />}
        {footer && <footer className="hvt-nav__footer">{footer}</footer>}
      </div>
    </>
  );
  const navLabel = t("ui.nav.label");

  return (
    <div
      className={`hvt-shell${frame === "production" ? " hvt-shell--production" : ""}`}
      data-theme={theme}
      data-placeholders={syntheticData ? "declared" : undefined}
    >
      {glass && (
        <div className="hvt-ambient" aria-hidden="true">
          <div className="hvt-ambient__key" />
          <div className="hvt-ambient__ember" />
        </div>
      )}
      <a className="hvt-skip-link" href={`#${MAIN_ID}`} onClick={skipToMain}>
        {t("ui.skip_to_content")}
      </a>
      {syntheticData && <SyntheticBanner />}
      {topBar}
      <div className="hvt-shell__body">
        {glass ? (
          <Glass as="nav" className="hvt-nav" label={navLabel}>
            {navigation}
          </Glass>
        ) : (
          <nav className="hvt-nav" aria-label={navLabel}>
            {navigation}
          </nav>
        )}
        <main className="hvt-main" id={MAIN_ID} tabIndex={-1} data-scroll-root="" ref={main}>
          {toolbar &&
            (glass ? (
              <Glass as="header" className="hvt-toolbar">
                {toolbar}
              </Glass>
            ) : (
              <header className="hvt-toolbar">{toolbar}</header>
            ))}
          {headerExtra && <div className="hvt-main__header">{headerExtra}</div>}
          {children}
        </main>
      </div>
    </div>
  );
}
