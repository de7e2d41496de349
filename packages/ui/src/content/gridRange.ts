export interface RowRange {
  /** The first rendered row. */
  first: number;
  /** The row after the last rendered one. */
  last: number;
}

/** How many cells of `cellWidth` fit side by side, `gap` apart, in `listWidth`; 1 before the cell is measured. */
export function columnsFor(listWidth: number, cellWidth: number, gap: number): number {
  return cellWidth > 0 ? Math.max(1, Math.floor((listWidth + gap) / (cellWidth + gap))) : 1;
}

export interface GridView {
  /** The list's top relative to the top of its scroll container. */
  top: number;
  /** The scroll container's inner height. */
  height: number;
  /** Cell height plus row gap. */
  pitch: number;
  rows: number;
  overscan: number;
}

/** The rows in view plus `overscan` rows on each side, or null while the rows have no height. */
export function visibleRows({ top, height, pitch, rows, overscan }: GridView): RowRange | null {
  if (!(pitch > 0)) return null;
  return {
    first: Math.max(0, Math.floor(-top / pitch) - overscan),
    last: Math.min(rows, Math.ceil((height - top) / pitch) + overscan),
  };
}
