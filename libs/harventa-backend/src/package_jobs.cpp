/*
 * Turns a package job into the task record the page receives, finds jobs by task id, and derives
 * where a job's files belong on disk.
 */
#include "package_jobs.hpp"

#include <algorithm>

#include "harventa/core/manifest/identifier.hpp"
#include "task_view.hpp"

namespace harventa::backend {

core::DownloadTask job_view(const PackageJob& job) {
  const std::uint64_t total = shown_total(job.bytes_total);
  // Capping keeps the unsigned subtraction below from wrapping: with a total of 100 and 120 bytes
  // done, 100 is shown and 0 remain.
  const std::uint64_t done = std::min(job.bytes_done, total);
  // A job that is not downloading passes speed 0 to eta_seconds too, so an old measurement cannot
  // produce a remaining time.
  const std::uint64_t speed = job.state == core::DownloadState::downloading ? job.speed : 0;
  return {.task_id = job.task_id,
          .product_id = job.product_id,
          .title = job.title,
          .version = core::format_semver(job.version),
          .kind = job.kind,
          .state = job.state,
          .bytes_done = done,
          .bytes_total = total,
          .speed_bytes_per_second = speed,
          .eta_seconds = eta_seconds(total - done, speed),
          .error = job.error,
          .simulated = false};
}

PackageJob* JobBoard::find(std::string_view task_id) {
  const auto found = std::ranges::find(jobs, task_id, &PackageJob::task_id);
  return found == jobs.end() ? nullptr : &*found;
}

std::optional<PackagePaths> package_paths(const std::filesystem::path& packages_dir,
                                          const PackageJob& job) {
  const std::string version = core::format_semver(job.version);
  // The id and version become folder names, so both are checked before a path is built from them.
  if (!core::is_valid_identifier(job.product_id) || !core::parse_strict_semver(version)) {
    return std::nullopt;
  }
  PackagePaths paths;
  paths.folder = packages_dir / job.product_id / version;
  const std::string file_name =
      job.product_id + "-" + version + "." + std::string(core::enum_name(job.format));
  paths.package = paths.folder / file_name;
  // The partial file shares the package's folder and adds ".part" to its full name.
  paths.partial = paths.folder / (file_name + ".part");
  return paths;
}

void remove_quietly(const std::filesystem::path& path) {
  // With an error code, remove reports file system errors without throwing, and a missing file is
  // no error.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace harventa::backend
