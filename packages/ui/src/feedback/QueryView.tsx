import type { ReactNode } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { errorKey } from "../ipcError";
import { Button } from "../kit/Button";
import type { QueryResult } from "../useQuery";
import { ErrorState, LoadingRegion, Notice } from "./states";

export interface QueryViewProps<T> {
  query: QueryResult<T>;
  skeleton?: ReactNode;
  children: (data: T) => ReactNode;
}

/**
 * The query's data when it has some, else its error with a retry, else the
 * skeleton. Data kept from other inputs than those that failed is shown under
 * a danger notice with a retry.
 */
export function QueryView<T>({ query, skeleton, children }: QueryViewProps<T>) {
  const { t } = useI18n();
  const { data, error, reload } = query;
  if (data !== undefined) {
    return (
      <>
        {query.stale && error && (
          <Notice
            tone="danger"
            title={t("ui.state.load_error")}
            action={
              <Button size="sm" icon="refresh" onClick={reload}>
                {t("ui.action.retry")}
              </Button>
            }
          >
            {t(errorKey(error.code))}
          </Notice>
        )}
        {children(data)}
      </>
    );
  }
  if (error) return <ErrorState title={t("ui.state.load_error")} message={t(errorKey(error.code))} onRetry={reload} />;
  return <LoadingRegion>{skeleton}</LoadingRegion>;
}
