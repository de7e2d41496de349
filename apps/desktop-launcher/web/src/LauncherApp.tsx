import { useEffect, useState } from "react";
import { errorKey, toIpcError, useI18n, type AppInfo, type IpcError } from "@harventa/ui";
import { launcherApi } from "./api";

export const APP_READY_MARK = "hvt:app-ready";

function markAppReady() {
  if (performance.getEntriesByName(APP_READY_MARK, "mark").length === 0) {
    performance.mark(APP_READY_MARK);
  }
}

/** The application frame: brand, main region and the version line once the application information is known. */
export function LauncherApp() {
  const { t } = useI18n();
  const [info, setInfo] = useState<AppInfo>();
  const [error, setError] = useState<IpcError>();

  useEffect(markAppReady, []);

  useEffect(() => {
    let current = true;
    launcherApi.getAppInfo().then(
      (answer) => current && setInfo(answer),
      (rejection: unknown) => current && setError(toIpcError(rejection)),
    );
    return () => {
      current = false;
    };
  }, []);

  return (
    <div className="hvt-app" data-theme="launcher">
      <header className="hvt-app__header">
        <span className="hvt-app__brand">{t("ui.brand.launcher")}</span>
      </header>
      <main id="hvt-main" className="hvt-app__main" tabIndex={-1}>
        {error && (
          <p className="hvt-app__error" role="alert" data-error-code={error.code}>
            {t(errorKey(error.code))}
          </p>
        )}
      </main>
      {info && (
        <footer className="hvt-app__footer" data-build-channel={info.build_channel}>
          {t("ui.app.version", { version: info.version, channel: info.build_channel })}
        </footer>
      )}
    </div>
  );
}
