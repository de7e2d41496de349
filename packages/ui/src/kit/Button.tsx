import type { ComponentPropsWithRef, ReactNode } from "react";
import { Icon, type IconProps } from "./Icon";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger";
export type ButtonSize = "sm" | "md" | "lg";
export type Tone = "neutral" | "accent" | "info" | "success" | "warning" | "danger";

type NativeButtonProps = Omit<ComponentPropsWithRef<"button">, "type">;

export interface ButtonProps extends NativeButtonProps {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: IconProps["name"];
  /** Disables the button and shows a spinner in place of the icon. */
  busy?: boolean;
  fullWidth?: boolean;
  type?: "button" | "submit" | "reset";
}

export function Button({
  variant = "secondary",
  size = "md",
  icon,
  busy = false,
  fullWidth = false,
  type = "button",
  disabled,
  children,
  ...rest
}: ButtonProps) {
  const classes = `hvt-button hvt-button--${variant} hvt-button--${size}${fullWidth ? " hvt-button--full" : ""}`;
  return (
    <button {...rest} type={type} className={classes} disabled={disabled || busy} aria-busy={busy || undefined}>
      {busy ? <Spinner /> : icon && <Icon name={icon} size="sm" />}
      <span className="hvt-button__label">{children}</span>
    </button>
  );
}

export interface IconButtonProps extends NativeButtonProps {
  icon: IconProps["name"];
  /** The accessible name and the tooltip. */
  label: string;
  variant?: ButtonVariant;
  size?: ButtonSize;
  pressed?: boolean;
  type?: "button" | "submit" | "reset";
}

export function IconButton({ icon, label, variant = "ghost", size = "md", pressed, type = "button", ...rest }: IconButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      className={`hvt-icon-button hvt-button--${variant} hvt-icon-button--${size}`}
      aria-label={label}
      title={label}
      aria-pressed={pressed}
    >
      <Icon name={icon} size={size === "lg" ? "lg" : "md"} />
    </button>
  );
}

export function Badge({ tone = "neutral", icon, children }: { tone?: Tone; icon?: IconProps["name"]; children?: ReactNode }) {
  return (
    <span className={`hvt-badge hvt-badge--${tone}`}>
      {icon && <Icon name={icon} size="sm" />}
      {children}
    </span>
  );
}

export function StatusPill({ tone, icon, label }: { tone: Tone; icon: IconProps["name"]; label: ReactNode }) {
  return (
    <span className={`hvt-status hvt-status--${tone}`}>
      <Icon name={icon} size="sm" />
      {label}
    </span>
  );
}

export function Spinner() {
  return <span className="hvt-spinner" aria-hidden="true" />;
}
