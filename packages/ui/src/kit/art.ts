/** One of the six artwork tints, stable for a seed text (a product or announcement identifier). */
export function tintOf(seed: string): number {
  let hash = 0;
  for (const char of seed) hash = (Math.imul(hash, 31) + char.codePointAt(0)!) >>> 0;
  return (hash % 6) + 1;
}
