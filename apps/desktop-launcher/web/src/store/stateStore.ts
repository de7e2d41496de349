/** A value held outside React: readers subscribe to it and pick what they need of it. */
export interface StateStore<T> {
  get: () => T;
  /** Replaces the value with what `change` makes of it; listeners hear of it unless it is the same object. */
  set: (change: (current: T) => T) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createStateStore<T>(initial: T): StateStore<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(change) {
      const next = change(value);
      if (next === value) return;
      value = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
