import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { columnsFor, visibleRows, type RowRange } from "./gridRange";

export interface VirtualGridProps<T> {
  items: readonly T[];
  getKey: (item: T) => string;
  renderItem: (item: T) => ReactNode;
  label: string;
  /** Rows rendered above and below those in view. */
  overscan?: number;
}

interface CellSize {
  columns: number;
  height: number;
  gap: number;
}

const BEFORE_MEASUREMENT: RowRange = { first: 0, last: 3 };

/**
 * A grid that renders only the rows in view of its scroll container (the
 * nearest `data-scroll-root`, else the window); the stylesheet gives the list
 * its full height and the probe the size of one cell.
 */
export function VirtualGrid<T>({ items, getKey, renderItem, label, overscan = 2 }: VirtualGridProps<T>) {
  const probe = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [cell, setCell] = useState<CellSize>({ columns: 1, height: 0, gap: 0 });
  const [range, setRange] = useState(BEFORE_MEASUREMENT);
  const rows = Math.ceil(items.length / cell.columns);

  useLayoutEffect(() => {
    const listElement = list.current!;
    const measure = () => {
      const box = probe.current!.getBoundingClientRect();
      const gap = Number.parseFloat(getComputedStyle(listElement).rowGap) || 0;
      const next = { columns: columnsFor(listElement.getBoundingClientRect().width, box.width, gap), height: box.height, gap };
      setCell((previous) =>
        previous.columns === next.columns && previous.height === next.height && previous.gap === next.gap ? previous : next,
      );
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(listElement);
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    const listElement = list.current!;
    const container = listElement.closest<HTMLElement>("[data-scroll-root]");
    const update = () => {
      const containerTop = container ? container.getBoundingClientRect().top : 0;
      const next = visibleRows({
        top: listElement.getBoundingClientRect().top - containerTop,
        height: container ? container.clientHeight : window.innerHeight,
        pitch: cell.height + cell.gap,
        rows,
        overscan,
      });
      if (next) setRange((previous) => (previous.first === next.first && previous.last === next.last ? previous : next));
    };
    update();
    const scroller = container ?? window;
    scroller.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    return () => {
      scroller.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
    };
  }, [cell, rows, overscan]);

  const start = range.first * cell.columns;
  const end = Math.min(items.length, range.last * cell.columns);
  const layout = {
    "--hvt-vgrid-columns": String(cell.columns),
    "--hvt-vgrid-rows": String(rows),
    "--hvt-vgrid-first": String(range.first),
  } as CSSProperties;

  return (
    <div className="hvt-vgrid">
      <div className="hvt-vgrid__probe" aria-hidden="true" ref={probe} />
      <ul className="hvt-vgrid__list" aria-label={label} style={layout} ref={list}>
        {items.slice(start, end).map((item, i) => (
          <li className="hvt-vgrid__cell" key={getKey(item)} aria-setsize={items.length} aria-posinset={start + i + 1}>
            {renderItem(item)}
          </li>
        ))}
      </ul>
    </div>
  );
}
