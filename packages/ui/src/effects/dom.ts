/** The event target when it is an element (text nodes and the document are not). */
export function elementOf(target: EventTarget | null): Element | null {
  return target !== null && (target as Node).nodeType === Node.ELEMENT_NODE ? (target as Element) : null;
}

export function childWithClass(parent: Element, className: string): HTMLElement | null {
  for (const child of parent.children) if (child.classList.contains(className)) return child as HTMLElement;
  return null;
}

/** A custom property of the element's computed style as a number, or `fallback` when empty or not numeric. */
export function numericProperty(element: Element, name: string, fallback: number): number {
  const value = Number.parseFloat(getComputedStyle(element).getPropertyValue(name));
  return Number.isFinite(value) ? value : fallback;
}

/** The transform that centres an overlay on a point of its parent. */
export const centredAt = (x: number, y: number) => `translate3d(${Math.round(x)}px, ${Math.round(y)}px, 0) translate(-50%, -50%)`;
