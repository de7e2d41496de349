/*
 * Keeps the installed versions in memory and passes package installs on to a shared installs file.
 * A completed download can reach that file twice, first through the listener and then through add,
 * which also updates the versions that lookups read.
 */
#include "installs/install_registry.hpp"

namespace harventa::backend {

InstallRegistry::InstallRegistry(InstalledVersions installed,
                                 const std::optional<std::filesystem::path>& file, bool packages)
    : installed_(std::move(installed)), packages_(packages) {
  if (!file) return;
  file_ = std::make_shared<InstallsFile>(*file);
  for (auto& [product_id, version] : file_->load()) {
    // An entry of the file replaces the starting version of the same product.
    installed_.insert_or_assign(product_id, std::move(version));
    package_installs_.insert(product_id);
  }
}

core::CompletionListener InstallRegistry::completion_listener() const {
  if (!packages_ || !file_) return {};
  // Captures the shared pointer rather than this, so the listener keeps the file alive by itself.
  return [file = file_](const core::CompletedDownload& done) {
    file->record(done.product_id, done.version);
  };
}

void InstallRegistry::add(const std::vector<core::CompletedDownload>& completed) {
  const bool keeps_file = packages_ && file_;
  for (const core::CompletedDownload& done : completed) {
    if (packages_) package_installs_.insert(done.product_id);
    if (keeps_file) file_->record(done.product_id, done.version);
    installed_.insert_or_assign(done.product_id, done.version);
  }
  // Needed because record writes nothing for a version it already holds, so a write that failed in
  // the listener is tried again here.
  if (keeps_file) file_->keep_written();
}

std::optional<core::SemanticVersion> InstallRegistry::version_of(
    std::string_view product_id) const {
  auto found = installed_.find(std::string(product_id));
  if (found == installed_.end()) return std::nullopt;
  return found->second;
}

bool InstallRegistry::installed_by_package(std::string_view product_id) const {
  return package_installs_.contains(product_id);
}

void InstallRegistry::remove(std::string_view product_id) {
  installed_.erase(std::string(product_id));
}

}  // namespace harventa::backend
