import type { EntitlementSource } from "@harventa/ui";

/** The dictionary key of how a licence was obtained. */
export const licenceSourceKey = (source: EntitlementSource) => `launcher.library.source_${source}`;
