import { parseMessage, renderMessage, type MessageNode, type MessageParams } from "./messageFormat";
import { sharedMessages } from "./sharedMessages";

export const DEFAULT_LOCALE = "it-IT";

/** A flat map from dotted key to message text. */
export type Messages = Readonly<Record<string, string>>;

/** An RFC 3339 text or milliseconds since 1970. */
export type Instant = string | number;

export interface Translator {
  readonly locale: string;
  has(key: string): boolean;
  /** The message under `key` with `params` filled in; a key the dictionary lacks is returned as it is. */
  t(key: string, params?: MessageParams): string;
  number(value: number, options?: Intl.NumberFormatOptions): string;
  /** Decimal units: 1,000 bytes make a kilobyte. */
  bytes(value: number): string;
  dateTime(instant: Instant, options?: Intl.DateTimeFormatOptions): string;
  date(instant: Instant): string;
}

const BYTE_UNITS = ["byte", "kilobyte", "megabyte", "gigabyte", "terabyte"] as const;

export function makeTranslator(messages: Messages, locale: string, timeZone?: string): Translator {
  const parsed = new Map<string, MessageNode[]>();
  const has = (key: string) => Object.hasOwn(messages, key);
  const zone: Intl.DateTimeFormatOptions = timeZone === undefined ? {} : { timeZone };
  const formatDate = (instant: Instant, options: Intl.DateTimeFormatOptions) =>
    new Intl.DateTimeFormat(locale, { ...options, ...zone }).format(new Date(instant));

  return {
    locale,
    has,
    t(key, params = {}) {
      if (!has(key)) return key;
      let nodes = parsed.get(key);
      if (!nodes) {
        nodes = parseMessage(messages[key]!);
        parsed.set(key, nodes);
      }
      return renderMessage(nodes, params, locale);
    },
    number: (value, options) => new Intl.NumberFormat(locale, options).format(value),
    bytes(value) {
      let unit = 0;
      while (value >= 1000 && unit < BYTE_UNITS.length - 1) {
        value /= 1000;
        unit += 1;
      }
      return new Intl.NumberFormat(locale, {
        style: "unit",
        unit: BYTE_UNITS[unit],
        unitDisplay: "short",
        maximumFractionDigits: unit === 0 ? 0 : 1,
      }).format(value);
    },
    dateTime: (instant, options = { dateStyle: "medium", timeStyle: "short" }) => formatDate(instant, options),
    date: (instant) => formatDate(instant, { dateStyle: "medium" }),
  };
}

/** The shared dictionary with `messages` laid over it; dates in the web view's own time zone. */
export function createTranslator(messages: Messages, locale: string = DEFAULT_LOCALE): Translator {
  return makeTranslator({ ...sharedMessages, ...messages }, locale);
}
