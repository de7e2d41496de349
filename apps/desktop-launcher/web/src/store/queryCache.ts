import type { CatalogQuery } from "@harventa/ui";

/** The keys of the screens' data. */
export const QUERY_KEYS = {
  home: "home",
  session: "session",
  library: "library",
  product: (productId: string) => `product:${productId}`,
  catalog: (query: CatalogQuery) => `catalog:${JSON.stringify(query)}`,
};

/**
 * Which queries an invalidation reaches: a key names itself, a key ending in
 * ":" every key it begins (`product:` is every product).
 */
export type QueryMatch = readonly string[];

/** The queries that show products: the states on their cards follow everything that happens to a product. */
export const PRODUCT_QUERIES: QueryMatch = ["home", "library", "catalog:", "product:"];

const matches = (key: string, match: QueryMatch) =>
  match.some((pattern) => (pattern.endsWith(":") ? key.startsWith(pattern) : key === pattern));

/**
 * The screens' queries by key: readers of a key share its running call, and
 * an invalidation reaches only the keys it names, each through a new
 * generation of that key. A key is forgotten when its last reader leaves.
 */
export class QueryCache {
  private readonly readers = new Map<string, { generation: number; listeners: Set<() => void> }>();
  private readonly running = new Map<string, { generation: number; answer: Promise<unknown> }>();

  subscribe(key: string, listener: () => void): () => void {
    let entry = this.readers.get(key);
    if (!entry) this.readers.set(key, (entry = { generation: 0, listeners: new Set() }));
    entry.listeners.add(listener);
    return () => {
      entry.listeners.delete(listener);
      if (entry.listeners.size === 0 && this.readers.get(key) === entry) this.readers.delete(key);
    };
  }

  /** Raised by every invalidation of the key while it has readers. */
  generation(key: string): number {
    return this.readers.get(key)?.generation ?? 0;
  }

  /** The call of the key's current generation that is still running, else a new one. */
  load<T>(key: string, loader: () => Promise<T>): Promise<T> {
    const generation = this.generation(key);
    const current = this.running.get(key);
    if (current?.generation === generation) return current.answer as Promise<T>;
    const answer = loader();
    this.running.set(key, { generation, answer });
    const done = () => {
      if (this.running.get(key)?.answer === answer) this.running.delete(key);
    };
    answer.then(done, done);
    return answer;
  }

  /** Every key when `match` is absent. */
  invalidate(match?: QueryMatch): void {
    for (const [key, entry] of this.readers) {
      if (match && !matches(key, match)) continue;
      entry.generation += 1;
      for (const listener of [...entry.listeners]) listener();
    }
  }
}
