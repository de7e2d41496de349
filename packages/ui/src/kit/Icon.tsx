import { ICONS, type IconName } from "./icons";

export type IconSize = "sm" | "md" | "lg" | "xl";

export interface IconProps {
  name: IconName | (string & {});
  size?: IconSize;
  /** Announced as an image of this name; without it the icon is decoration. */
  label?: string;
}

export function Icon({ name, size = "md", label }: IconProps) {
  const strokes: readonly string[] = Object.hasOwn(ICONS, name) ? ICONS[name as IconName] : [];
  return (
    <svg
      className={`hvt-icon hvt-icon--${size}`}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      role={label ? "img" : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
    >
      {strokes.map((d, i) => (
        <path key={i} d={d} />
      ))}
    </svg>
  );
}
