import type { DownloadState, DownloadTask } from "@harventa/ui";

/** Tasks in these states move by themselves: the download list is polled while one exists. */
export const ACTIVE_DOWNLOAD_STATES: readonly DownloadState[] = ["queued", "downloading", "verifying", "installing"];
/** Tasks in these states are over; every other task is still running, paused and failed ones included. */
export const FINISHED_DOWNLOAD_STATES: readonly DownloadState[] = ["completed", "cancelled"];

export const isActive = (task: DownloadTask) => ACTIVE_DOWNLOAD_STATES.includes(task.state);
export const isFinished = (task: DownloadTask) => FINISHED_DOWNLOAD_STATES.includes(task.state);

/** The product's last task in list order that has not completed; paused, failed and cancelled ones count. */
export function lastUnfinishedTask(tasks: readonly DownloadTask[], productId: string): DownloadTask | undefined {
  for (let i = tasks.length - 1; i >= 0; i -= 1) {
    const task = tasks[i]!;
    if (task.product_id === productId && task.state !== "completed") return task;
  }
  return undefined;
}
