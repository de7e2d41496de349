#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <harventa/testing/files.hpp>
#include <memory>
#include <string>

#include "downloads/package_downloads.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/platform/linux_platform.hpp"

namespace harventa::backend::test_support {

// The engine against a loopback service, with the real package opener and a
// temporary packages folder and plug-in folders.
class PackageDownloadsFixture : public testing::Test {
 protected:
  PackageDownloadsFixture();

  // Makes the engine; tests that change the install wait do it before.
  PackageDownloads& engine();
  PackageDownloadConfig config_with(std::shared_ptr<const core::PackageOpener> opener);

  // A package that creates `bundle` (with one file) in the user's plug-in
  // folder and exits with `exit_code`.
  std::string installer(const std::string& bundle, int exit_code = 0) const;
  // Offers `bytes` as the package of `product_id`; `account`: the grant and
  // the file request need the bearer token.
  void offer(const std::string& product_id, const std::string& bytes, bool account = false);
  core::DownloadRequest request_for(const std::string& product_id, const std::string& bytes) const;

  // Brings the engine up to date until the task satisfies `done`; fails the
  // test after 20 seconds.
  core::DownloadTask wait_for(PackageDownloads& downloads, const std::string& task_id,
                              const std::function<bool(const core::DownloadTask&)>& done);
  core::DownloadTask wait_for(const std::string& task_id,
                              const std::function<bool(const core::DownloadTask&)>& done) {
    return wait_for(engine(), task_id, done);
  }
  // Until the task has completed or failed.
  core::DownloadTask wait_until_ended(PackageDownloads& downloads, const std::string& task_id);
  core::DownloadTask wait_until_ended(const std::string& task_id) {
    return wait_until_ended(engine(), task_id);
  }

  std::size_t authorize_requests() const;
  std::vector<cloud::test_support::TestRequest> file_requests() const;
  std::filesystem::path package_file(const std::string& product_id,
                                     const std::string& version = "1.0.0") const;

  harventa::test_support::TempFolder temp;
  const std::filesystem::path user_plugins = temp.path() / "vst3-user";
  const std::filesystem::path machine_plugins = temp.path() / "vst3-machine";
  const std::filesystem::path packages = temp.path() / "packages";
  cloud::test_support::TestService service;
  cloud::test_support::SiteRoutes site{service};
  std::chrono::milliseconds install_wait{std::chrono::seconds(15)};

 private:
  std::unique_ptr<PackageDownloads> engine_;  // ends its workers before the rest goes
};

// An installer package padded with comment lines to `size` bytes.
std::string padded(std::string script, std::size_t size);

}  // namespace harventa::backend::test_support
