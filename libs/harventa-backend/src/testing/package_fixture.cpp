/*
 * Drives the package download engine against a local test service. A test offers bytes on the
 * site, builds a request describing the same bytes, starts the download and polls with wait_for
 * until the task reaches the state it wants. The packages are shell scripts under an ".exe" name,
 * so running one leaves real files in the temporary plug-in folder.
 */
#include "testing/package_fixture.hpp"

#include <thread>

#include "harventa/core/hash.hpp"

namespace harventa::backend::test_support {
namespace {

// Gives one fixed access token.
class FixedToken final : public cloud::TokenSource {
 public:
  explicit FixedToken(std::string token) : token_(std::move(token)) {}
  std::optional<std::string> current_access_token() override { return token_; }

 private:
  std::string token_;
};

}  // namespace

PackageDownloadsFixture::PackageDownloadsFixture() {
  // Only the user's folder is created here; the machine folder is configured as a path alone.
  std::filesystem::create_directories(user_plugins);
}

PackageDownloads& PackageDownloadsFixture::engine() {
  // Made on the first call, which is when `install_wait` is read; a later change does not reach
  // the engine.
  if (!engine_) {
    engine_ =
        std::make_unique<PackageDownloads>(config_with(std::make_shared<core::LinuxPlatform>()));
  }
  return *engine_;
}

PackageDownloadConfig PackageDownloadsFixture::config_with(
    std::shared_ptr<const core::PackageOpener> opener) {
  auto client = cloud::new_download_client(cloud::new_api_client(service.base_url()).value());
  // Each configuration gets one newly issued token, and FixedToken returns that same token for as
  // long as the client asks.
  return {.download_client = cloud::attach_token_source(
              std::move(client).value(), std::make_shared<FixedToken>(site.issue_access_token())),
          .install_folders = {user_plugins, machine_plugins},
          .packages_dir = packages,
          .install_wait = install_wait,
          .package_opener = std::move(opener)};
}

std::string PackageDownloadsFixture::installer(const std::string& bundle, int exit_code) const {
  // The paths stand in single quotes in the script, so `bundle` must not contain one. The exit
  // line runs whatever happened before it: with exit code 3 the plug-in file is written and the
  // installer still reports failure.
  const std::filesystem::path contents = user_plugins / bundle / "Contents";
  return "#!/bin/sh\nmkdir -p '" + contents.string() + "' && echo plug-in > '" +
         (contents / "plugin.so").string() + "'\nexit " + std::to_string(exit_code) + "\n";
}

void PackageDownloadsFixture::offer(const std::string& product_id, const std::string& bytes,
                                    bool account) {
  cloud::test_support::SitePackage package;
  package.product_id = product_id;
  package.file_name = product_id + ".exe";
  package.bytes = bytes;
  package.account = account;
  site.add_package(std::move(package));
}

core::DownloadRequest PackageDownloadsFixture::request_for(const std::string& product_id,
                                                           const std::string& bytes) const {
  core::DownloadRequest request;
  request.product_id = product_id;
  request.title = "Title of " + product_id;
  request.version = core::parse_strict_semver("1.0.0").value();
  // Digest and size describe exactly these bytes. Pass the bytes given to `offer` for a matching
  // request, or others for a request that contradicts the served package.
  request.digest = core::sha256_bytes(bytes);
  request.size = bytes.size();
  request.format = core::PackageFormat::exe;
  return request;
}

core::DownloadTask PackageDownloadsFixture::wait_for(
    PackageDownloads& downloads, const std::string& task_id,
    const std::function<bool(const core::DownloadTask&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    downloads.bring_up_to_date(0, false);
    const auto task = downloads.view(task_id);
    if (!task) {
      // ADD_FAILURE does not stop the test, so the caller goes on with an empty task.
      ADD_FAILURE() << task_id << " left the list";
      return {};
    }
    // Checked before the deadline, so a task that gets there in the last round still counts.
    if (done(*task)) return *task;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << task_id << " still " << core::enum_name(task->state);
      return *task;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

core::DownloadTask PackageDownloadsFixture::wait_until_ended(PackageDownloads& downloads,
                                                             const std::string& task_id) {
  // A task resting in another state is polled until the 20 seconds of wait_for run out.
  return wait_for(downloads, task_id, [](const core::DownloadTask& task) {
    return task.state == core::DownloadState::completed ||
           task.state == core::DownloadState::failed;
  });
}

std::size_t PackageDownloadsFixture::authorize_requests() const {
  return service.request_count("/v1/downloads/authorize");
}

std::vector<cloud::test_support::TestRequest> PackageDownloadsFixture::file_requests() const {
  std::vector<cloud::test_support::TestRequest> found;
  for (auto& request : service.requests()) {
    // The authorize call shares the prefix of the file paths and has to be excluded by name.
    if (request.path.starts_with("/v1/downloads/") && request.path != "/v1/downloads/authorize") {
      found.push_back(request);
    }
  }
  return found;
}

std::filesystem::path PackageDownloadsFixture::package_file(const std::string& product_id,
                                                            const std::string& version) const {
  // For "eq" and "1.0.0" this is eq/1.0.0/eq-1.0.0.exe under the packages folder.
  return packages / product_id / version / (product_id + "-" + version + ".exe");
}

std::string padded(std::string script, std::size_t size) {
  while (script.size() < size) {
    // Adds lines of up to 80 bytes, newline included. With 100 bytes missing it adds 79 signs and
    // a newline, then 19 and a newline; with one missing, just the newline. The script should end
    // in a newline, or the first signs join its last command.
    script += std::string(std::min<std::size_t>(size - script.size(), 80) - 1, '#') + "\n";
  }
  // Changes nothing after padding, but cuts a script that was longer than `size` from the start.
  script.resize(size, '\n');
  return script;
}

}  // namespace harventa::backend::test_support
