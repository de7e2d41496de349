#pragma once

#include "harventa/core/download_records.hpp"

namespace harventa::core {

// A product's newest unfinished download, as the product actions weigh it.
enum class DownloadPhase { none, queued, downloading, paused, verifying, installing, failed };

// Completed and cancelled downloads are finished: they give `none`.
DownloadPhase download_phase_of_state(DownloadState state);

}  // namespace harventa::core
