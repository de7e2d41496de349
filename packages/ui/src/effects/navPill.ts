import { createSpring, NAV_SPRING } from "./spring";

export interface NavPill {
  /** Shows the pill on the active navigation item, or hides it. */
  show(item: HTMLElement | null): void;
  stop(): void;
}

/** Slides the navigation pill to the active item, stretching it while it moves. */
export function createNavPill(pill: HTMLElement): NavPill {
  let firstFrame = true;
  let previousY = 0;
  let placed = false;
  const spring = createSpring(["y"], NAV_SPRING, ({ y }) => {
    const stretch = firstFrame ? 1 : 1 + Math.min(0.35, Math.abs(y - previousY) / 40);
    firstFrame = false;
    previousY = y;
    pill.style.transform = `translate3d(0, ${y.toFixed(2)}px, 0) scale(${(1 / Math.sqrt(stretch)).toFixed(4)}, ${stretch.toFixed(4)})`;
  });

  return {
    show(item) {
      pill.setAttribute("data-visible", item ? "true" : "false");
      if (!item) return;
      if (placed) spring.set({ y: item.offsetTop });
      else spring.jump({ y: item.offsetTop });
      placed = true;
    },
    stop: spring.stop,
  };
}
