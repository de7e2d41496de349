/*
 * Turns a download request into a job record, and a job into its public view and its file paths,
 * for the engine and its workers.
 */
#include "downloads/package_jobs.hpp"

#include <algorithm>

#include "harventa/core/manifest/identifier.hpp"

namespace harventa::backend {

PackageJob::PackageJob(std::string id, const core::DownloadRequest& request)
    : TaskRecord(std::move(id), request),
      expected_digest(request.digest),
      format(request.format),
      os(request.os),
      arch(request.arch),
      paid(request.paid),
      has_vst3(request.has_vst3) {}

core::DownloadTask job_view(const PackageJob& job) {
  return task_view(job, job.speed, /*simulated=*/false);
}

// The pointer leads into `jobs`, so adding or removing a job, or releasing the mutex, can leave it
// dangling.
PackageJob* JobBoard::find(std::string_view task_id) { return find_task(jobs, task_id); }

std::optional<PackagePaths> package_paths(const std::filesystem::path& packages_dir,
                                          const PackageJob& job) {
  const std::string version = core::format_semver(job.version);
  // Both texts become folder names, so an id such as "../x" is refused before any path is built.
  if (!core::is_valid_identifier(job.product_id) || !core::parse_strict_semver(version)) {
    return std::nullopt;
  }
  PackagePaths paths;
  paths.folder = packages_dir / job.product_id / version;
  const std::string file_name =
      job.product_id + "-" + version + "." + std::string(core::enum_name(job.format));
  paths.package = paths.folder / file_name;
  // The suffix follows the whole file name, so packages of different formats never share a partial
  // file.
  paths.partial = paths.folder / (file_name + ".part");
  return paths;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace harventa::backend
