/*
 * Maps a download's state to the phase it counts as, folding completed and cancelled into none.
 */
#include "harventa/core/download_engine.hpp"

namespace harventa::core {

DownloadPhase download_phase_of_state(DownloadState state) {
  // Without a default label, a compiler that warns about unhandled enumerators can point at one
  // added later.
  switch (state) {
    case DownloadState::queued:
      return DownloadPhase::queued;
    case DownloadState::downloading:
      return DownloadPhase::downloading;
    case DownloadState::paused:
      return DownloadPhase::paused;
    case DownloadState::verifying:
      return DownloadPhase::verifying;
    case DownloadState::installing:
      return DownloadPhase::installing;
    case DownloadState::failed:
      return DownloadPhase::failed;
    case DownloadState::completed:
    case DownloadState::cancelled:
      return DownloadPhase::none;
  }
  // Reached when the value matches no listed enumerator.
  return DownloadPhase::none;
}

}  // namespace harventa::core
