import { useState } from "react";
import {
  DownloadCard,
  EmptyState,
  Notice,
  Page,
  Section,
  useI18n,
  type DownloadTask,
  type MediaRef,
} from "@harventa/ui";
import { useApi } from "../apiContext";
import { productHref } from "../router";
import { isFinished } from "../store/downloads";
import { useLauncherActions, useLauncherQuery, useLauncherState } from "../store/launcherContext";
import { QUERY_KEYS } from "../store/queryCache";

/** The product icons of the library, by product; the list shows without them until they arrive. */
function useProductIcons(): ReadonlyMap<string, MediaRef> {
  const api = useApi();
  const library = useLauncherQuery(QUERY_KEYS.library, api.getLibrary);
  return new Map(library.data?.items.map((item) => [item.card.product_id, item.card.icon]));
}

/** The tasks seen running while this screen is shown: one of them that completes here is celebrated. */
function useWatchedTasks(tasks: readonly DownloadTask[]): ReadonlySet<string> {
  const [watched, setWatched] = useState<ReadonlySet<string>>(() => new Set());
  const unseen = tasks.filter((task) => !isFinished(task) && !watched.has(task.task_id));
  if (unseen.length === 0) return watched;
  const grown = new Set([...watched, ...unseen.map((task) => task.task_id)]);
  setWatched(grown);
  return grown;
}

function DownloadList({ tasks, icons, celebrated }: { tasks: readonly DownloadTask[]; icons: ReadonlyMap<string, MediaRef>; celebrated: (task: DownloadTask) => boolean }) {
  const connection = useLauncherState((state) => state.catalog?.connection);
  const { runTaskCommand } = useLauncherActions();
  return (
    <ul className="hvt-download-list">
      {tasks.map((task) => (
        <li key={task.task_id}>
          <DownloadCard
            task={task}
            href={productHref(task.product_id)}
            icon={icons.get(task.product_id)}
            connection={connection}
            celebrate={celebrated(task)}
            onPause={() => runTaskCommand(task, "pause")}
            onResume={() => runTaskCommand(task, "resume")}
            onRetry={() => runTaskCommand(task, "retry")}
            onCancel={() => runTaskCommand(task, "cancel_download")}
          />
        </li>
      ))}
    </ul>
  );
}

export function DownloadsScreen() {
  const { t } = useI18n();
  const downloads = useLauncherState((state) => state.downloads);
  const icons = useProductIcons();
  const watched = useWatchedTasks(downloads);
  const celebrated = (task: DownloadTask) => task.state === "completed" && watched.has(task.task_id);
  const running = downloads.filter((task) => !isFinished(task));
  const finished = downloads.filter(isFinished).reverse();

  return (
    <Page title={t("launcher.downloads.title")} description={t("launcher.downloads.description")}>
      {downloads.some((task) => task.simulated) && (
        <Notice tone="warning" icon="info">
          {t("launcher.downloads.simulated")}
        </Notice>
      )}
      {downloads.length === 0 ? (
        <EmptyState icon="download" title={t("launcher.downloads.empty_title")} description={t("launcher.downloads.empty_body")} />
      ) : (
        <>
          {running.length > 0 && (
            <Section title={t("launcher.downloads.active", { count: running.length })}>
              <DownloadList tasks={running} icons={icons} celebrated={celebrated} />
            </Section>
          )}
          {finished.length > 0 && (
            <Section title={t("launcher.downloads.finished", { count: finished.length })}>
              <DownloadList tasks={finished} icons={icons} celebrated={celebrated} />
            </Section>
          )}
        </>
      )}
    </Page>
  );
}
