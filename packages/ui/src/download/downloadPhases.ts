import type { Tone } from "../kit/Button";
import type { IconName } from "../kit/icons";
import type { DownloadState, DownloadTask } from "../records";

export const DOWNLOAD_STATE_STYLES: Record<DownloadState, { icon: IconName; tone: Tone }> = {
  queued: { icon: "clock", tone: "neutral" },
  downloading: { icon: "download", tone: "accent" },
  paused: { icon: "pause", tone: "neutral" },
  verifying: { icon: "shield", tone: "info" },
  installing: { icon: "program", tone: "info" },
  completed: { icon: "check-circle", tone: "success" },
  failed: { icon: "error", tone: "danger" },
  cancelled: { icon: "close", tone: "neutral" },
};

/** The four phases of a task, in order. */
export const PHASES = ["download", "verify", "install", "ready"] as const;
export type PhaseStatus = "done" | "current" | "failed" | "next";

/** States in which the task works by itself. */
export const RUNNING_STATES: readonly DownloadState[] = ["downloading", "verifying", "installing"];
/** States in which the file is still to be received. */
export const TRANSFER_STATES: readonly DownloadState[] = ["queued", "downloading", "paused"];

/** The index of the phase the task has reached; a failed task stays at the phase that failed. */
export function phaseReached({ state, error }: Pick<DownloadTask, "state" | "error">): number {
  switch (state) {
    case "verifying":
      return 1;
    case "installing":
      return 2;
    case "completed":
      return 3;
    case "failed":
      return error === "verification_failed" ? 1 : error === "install_declined" || error === "install_failed" ? 2 : 0;
    default:
      return 0;
  }
}

export function phaseStatus(state: DownloadState, index: number, reached: number): PhaseStatus {
  if (state === "completed" || index < reached) return "done";
  if (index > reached) return "next";
  return state === "failed" ? "failed" : "current";
}
