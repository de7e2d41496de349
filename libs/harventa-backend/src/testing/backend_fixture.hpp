#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "harventa/backend/demo_config.hpp"
#include "testing/backend_doubles.hpp"
#include "testing/catalog_builders.hpp"

// A backend built as set-up builds it, over the doubles the test chooses.
namespace harventa::backend::test_support {

inline constexpr std::string_view kMediaBase = "hvtmedia://localhost/";

struct BackendSetup {
  AccountMode mode = AccountMode::demo;
  std::shared_ptr<cloud::CatalogHandle> catalog{};  // none: the demo data set's catalog
  std::shared_ptr<cloud::AccountService> account{};
  std::optional<std::filesystem::path> settings_path{};
  std::optional<std::filesystem::path> installs_path{};
  std::string installation_id = "demo-installation";
  core::HostInfo host = windows_x64();
};

struct TestBackend {
  ManualClock* clock = nullptr;      // owned by the backend
  ScriptedEngine* engine = nullptr;  // owned by the backend; none on the simulated queue
  std::unique_ptr<LauncherBackend> launcher;

  LauncherBackend* operator->() const { return launcher.get(); }
};

// The refusal of an answer, none when it answered.
template <class T>
std::optional<core::IpcError> refusal(const Answer<T>& answer) {
  if (answer) return std::nullopt;
  return answer.error();
}

inline core::IpcError refused(core::IpcErrorCode code) { return core::ipc_error(code); }

// Downloads run on the simulated queue.
TestBackend simulated_backend(BackendSetup setup = {});

// Downloads run on a scripted engine that counts as real package downloads.
TestBackend backend_with_packages(BackendSetup setup = {});

// A catalog of the given products and releases, from the service.
std::shared_ptr<ScriptedCatalog> live_catalog(
    std::vector<core::ProductManifest> products, std::vector<core::ReleaseManifest> releases = {},
    std::vector<core::AnnouncementManifest> announcements = {});

}  // namespace harventa::backend::test_support
