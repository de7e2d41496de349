import { useLayoutEffect, useRef } from "react";
import { createNavPill, type NavPill } from "../effects/navPill";
import { Icon } from "../kit/Icon";
import type { IconName } from "../kit/icons";

export interface NavItem {
  id: string;
  label: string;
  href: string;
  icon?: IconName;
  /** A short text beside the label, for example a count. */
  badge?: string;
}

export interface NavListProps {
  items: readonly NavItem[];
  activeId?: string;
  /** Adds the glass pill that slides to the active item. */
  liquid?: boolean;
}

export function NavList({ items, activeId, liquid = false }: NavListProps) {
  const list = useRef<HTMLUListElement>(null);
  const pillEntry = useRef<HTMLLIElement>(null);
  const pill = useRef<NavPill | null>(null);
  const activeIndex = items.findIndex((item) => item.id === activeId);

  useLayoutEffect(() => {
    if (!liquid) return;
    const created = createNavPill(pillEntry.current!);
    pill.current = created;
    return () => {
      created.stop();
      pill.current = null;
    };
  }, [liquid]);

  useLayoutEffect(() => {
    const links = list.current!.querySelectorAll<HTMLElement>(".hvt-nav__item");
    pill.current?.show(activeIndex < 0 ? null : (links[activeIndex] ?? null));
  }, [liquid, activeIndex, items.length]);

  return (
    <ul className="hvt-nav__list" ref={list}>
      {liquid && (
        <li className="hvt-nav__pill hvt-glass hvt-glass--t2" data-glass="" aria-hidden="true" ref={pillEntry}>
          <span className="hvt-glass__rim">
            <i />
          </span>
        </li>
      )}
      {items.map((item) => (
        <li key={item.id}>
          <a className="hvt-nav__item" href={item.href} aria-current={item.id === activeId ? "page" : undefined}>
            {item.icon && <Icon name={item.icon} />}
            <span className="hvt-nav__label">{item.label}</span>
            {item.badge && <span className="hvt-nav__badge">{item.badge}</span>}
          </a>
        </li>
      ))}
    </ul>
  );
}
