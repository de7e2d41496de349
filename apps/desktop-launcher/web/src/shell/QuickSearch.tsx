import { useEffect, useRef, useState } from "react";
import { Icon, useI18n } from "@harventa/ui";
import { navigate } from "../router";
import { submitCatalogSearch } from "../screens/catalogMemory";
import { useLauncherState } from "../store/launcherContext";

const ENVIRONMENT_TAGS: Record<string, string> = {
  local: "launcher.toolbar.env_local",
  staging: "launcher.toolbar.env_staging",
};

/** The toolbar: a search of the catalog reachable with Ctrl+K or Cmd+K, and the tag of a test environment. */
export function QuickSearch() {
  const { t } = useI18n();
  const environment = useLauncherState((state) => state.catalog?.environment);
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState("");

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() !== "k" || !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      input.current?.focus();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const tag = environment && Object.hasOwn(ENVIRONMENT_TAGS, environment) ? ENVIRONMENT_TAGS[environment] : undefined;
  return (
    <>
      <form
        className="hvt-quick-search"
        role="search"
        onSubmit={(event) => {
          event.preventDefault();
          submitCatalogSearch(text.trim());
          navigate({ name: "catalog" });
        }}
      >
        <Icon name="search" size="sm" />
        <input
          ref={input}
          type="search"
          value={text}
          placeholder={t("launcher.toolbar.search")}
          aria-label={t("launcher.toolbar.search_label")}
          onChange={(event) => setText(event.target.value)}
        />
        <kbd className="hvt-kbd">{t("launcher.toolbar.shortcut")}</kbd>
      </form>
      <div className="hvt-toolbar__spacer" />
      {tag && <span className="hvt-env-tag">{t(tag)}</span>}
    </>
  );
}
