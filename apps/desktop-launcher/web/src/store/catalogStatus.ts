import type { CatalogStatus, DevState } from "@harventa/ui";

/** What tells one catalog from another: a change of it reloads every screen. */
export function catalogSignature(status: CatalogStatus): string {
  return [status.revision ?? "-", status.origin ?? "-", status.connection].join("|");
}

/** Since when the launcher has been offline, as well as it knows, or null while it is not offline. */
export function offlineSince(status: CatalogStatus | null, dev: DevState | null): string | null {
  if (status?.connection !== "offline") return null;
  return status.fetched_at ?? dev?.demo_clock ?? status.checked_at ?? null;
}
