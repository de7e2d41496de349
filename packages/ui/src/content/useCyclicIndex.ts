import { useCallback, useState, type KeyboardEvent } from "react";

const wrap = (index: number, count: number) => ((index % count) + count) % count;

/**
 * The shown position among `count` items, going round at both ends: a list
 * that shrinks below it shows its last item; Right and Left arrows move it
 * when there is more than one item.
 */
export function useCyclicIndex(count: number) {
  const [index, setIndex] = useState(0);
  const shown = Math.min(index, count - 1);
  const goTo = (target: number) => setIndex(wrap(target, count));
  const advance = useCallback(() => setIndex((current) => wrap(Math.min(current, count - 1) + 1, count)), [count]);
  const onArrowKey = (event: KeyboardEvent) => {
    if (count < 2 || (event.key !== "ArrowRight" && event.key !== "ArrowLeft")) return;
    event.preventDefault();
    goTo(shown + (event.key === "ArrowRight" ? 1 : -1));
  };
  return { shown, goTo, advance, onArrowKey };
}
