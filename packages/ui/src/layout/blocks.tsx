import { useId, type ReactNode } from "react";
import { Icon, type IconProps } from "../kit/Icon";

export type Gap = "none" | "xs" | "sm" | "md" | "lg" | "xl";

export interface PageProps {
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  width?: "full" | "form";
  children?: ReactNode;
}

export function Page({ title, description, actions, width = "full", children }: PageProps) {
  return (
    <div className={`hvt-page${width === "form" ? " hvt-page--form" : ""}`}>
      <header className="hvt-page__header">
        <div className="hvt-page__heading">
          <h1>{title}</h1>
          {description && <p className="hvt-page__description">{description}</p>}
        </div>
        {actions && <div className="hvt-page__actions">{actions}</div>}
      </header>
      <div className="hvt-page__content">{children}</div>
    </div>
  );
}

export interface SectionProps {
  title?: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

/** A section; its description shows only in a header, which needs a title or actions. */
export function Section({ title, description, actions, children }: SectionProps) {
  return (
    <section className="hvt-section">
      {(title || actions) && (
        <header className="hvt-section__header">
          {title && <h2 className="hvt-section__title">{title}</h2>}
          {description && <p className="hvt-section__description">{description}</p>}
          {actions && <div className="hvt-section__actions">{actions}</div>}
        </header>
      )}
      {children}
    </section>
  );
}

export function Stack({ gap = "md", children }: { gap?: Gap; children?: ReactNode }) {
  return <div className={`hvt-stack hvt-gap--${gap}`}>{children}</div>;
}

export interface ClusterProps {
  gap?: Gap;
  justify?: "start" | "between" | "end";
  align?: "start" | "center" | "end";
  children?: ReactNode;
}

export function Cluster({ gap = "sm", justify = "start", align = "center", children }: ClusterProps) {
  return <div className={`hvt-cluster hvt-gap--${gap} hvt-justify--${justify} hvt-align--${align}`}>{children}</div>;
}

export interface CardGridProps {
  gap?: Gap;
  /** The first card spans two columns. */
  feature?: boolean;
  /** Fewer, wider columns. */
  wide?: boolean;
  children?: ReactNode;
}

export function CardGrid({ gap = "md", feature = false, wide = false, children }: CardGridProps) {
  const classes = `hvt-grid hvt-gap--${gap}${feature ? " hvt-grid--feature" : ""}${wide ? " hvt-grid--wide" : ""}`;
  return <div className={classes}>{children}</div>;
}

export interface PanelProps {
  title: ReactNode;
  description?: ReactNode;
  icon?: IconProps["name"];
  children?: ReactNode;
}

export function Panel({ title, description, icon, children }: PanelProps) {
  const titleId = `hvt-panel-${useId()}`;
  return (
    <section className="hvt-panel" aria-labelledby={titleId}>
      <header className="hvt-panel__header">
        {icon && (
          <span className="hvt-panel__icon" aria-hidden="true">
            <Icon name={icon} />
          </span>
        )}
        <div>
          <h2 className="hvt-panel__title" id={titleId}>
            {title}
          </h2>
          {description && <p className="hvt-panel__description">{description}</p>}
        </div>
      </header>
      <div className="hvt-panel__body">{children}</div>
    </section>
  );
}

export interface FilterBarProps {
  search?: ReactNode;
  controls?: ReactNode;
  filters?: ReactNode;
  label: string;
}

export function FilterBar({ search, controls, filters, label }: FilterBarProps) {
  return (
    <div className="hvt-filter-bar">
      <div className="hvt-filter-bar__row">
        <div className="hvt-filter-bar__search">{search}</div>
        {controls}
      </div>
      <div className="hvt-filter-bar__filters" role="group" aria-label={label}>
        {filters}
      </div>
    </div>
  );
}

export interface KeyValueItem {
  key: string;
  label: ReactNode;
  value: ReactNode;
}

export function KeyValueList({ items }: { items: readonly KeyValueItem[] }) {
  return (
    <dl className="hvt-kv">
      {items.map((item) => (
        <div className="hvt-kv__item" key={item.key}>
          <dt>{item.label}</dt>
          <dd>{item.value}</dd>
        </div>
      ))}
    </dl>
  );
}
