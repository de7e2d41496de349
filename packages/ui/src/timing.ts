/** Time on screen of one toast, not counting the time it is paused. */
export const TOAST_DURATION_MS = 6000;
/** Auto-advance period of the hero carousel, the same as the stylesheet's carousel duration. */
export const CAROUSEL_INTERVAL_MS = 8000;
/** The launcher's polling of the catalog status while no refresh runs, and while one runs. */
export const CATALOG_STATUS_IDLE_POLL_MS = 15000;
export const CATALOG_STATUS_BUSY_POLL_MS = 1000;
