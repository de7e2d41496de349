import type { ReactNode } from "react";

export interface GlassProps {
  tier?: 1 | 2;
  as?: "div" | "nav" | "header" | "section" | "aside" | "article";
  className?: string;
  label?: string;
  children?: ReactNode;
}

/** A glass surface: its content, then the rim whose highlight turns to the pointer and the caustic light. */
export function Glass({ tier = 1, as: Element = "div", className, label, children }: GlassProps) {
  return (
    <Element className={`hvt-glass hvt-glass--t${tier}${className ? ` ${className}` : ""}`} data-glass="" aria-label={label}>
      {children}
      <span className="hvt-glass__rim" aria-hidden="true">
        <i />
      </span>
      <span className="hvt-glass__caustic" aria-hidden="true" />
    </Element>
  );
}
