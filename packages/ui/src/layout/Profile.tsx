import { useId, type ReactNode } from "react";
import { Icon } from "../kit/Icon";
import { initialsOf } from "../kit/initials";

export interface ProfileProps {
  name?: string;
  title: ReactNode;
  status?: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

/** A person or account: avatar with initials (or the user icon), status, title, description and actions. */
export function Profile({ name, title, status, description, actions, children }: ProfileProps) {
  const titleId = useId();
  return (
    <section className="hvt-profile" aria-labelledby={titleId}>
      <div className="hvt-profile__main">
        {name ? (
          <span className="hvt-profile__avatar" aria-hidden="true">
            {initialsOf(name)}
          </span>
        ) : (
          <span className="hvt-profile__avatar hvt-profile__avatar--empty" aria-hidden="true">
            <Icon name="user" size="lg" />
          </span>
        )}
        <div className="hvt-profile__body">
          {status && <div className="hvt-profile__status">{status}</div>}
          <h2 className="hvt-profile__title" id={titleId}>
            {title}
          </h2>
          {description && <div className="hvt-profile__description">{description}</div>}
          {actions && <div className="hvt-profile__actions">{actions}</div>}
        </div>
      </div>
      {children && <div className="hvt-profile__details">{children}</div>}
    </section>
  );
}
