#pragma once

#include <memory>

#include "downloads/package_jobs.hpp"

namespace harventa::backend {

// Runs one started job to its end on the calling thread and reports into the
// board; the job's task id stays among the board's live workers until the
// job's files are settled and the outcome is written.
void run_package_worker(std::shared_ptr<JobBoard> board, PackageJob job);

}  // namespace harventa::backend
