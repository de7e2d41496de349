/*
 * Assembles launcher backends over test doubles. Each builder turns a BackendSetup into a demo
 * configuration, hands the clock and, for real packages, a scripted engine to the launcher, and
 * keeps raw pointers to them in the TestBackend so that a test can steer them. Those pointers are
 * valid only as long as the launcher lives.
 */
#include "testing/backend_fixture.hpp"

#include "build_demo_launcher.hpp"
#include "testing/catalog_builders.hpp"

namespace harventa::backend::test_support {
namespace {

// Stores the raw clock pointer in `clock`, the caller's TestBackend field, while the configuration
// takes ownership. The pointer has to be read first, because moving `owned_clock` leaves it null.
DemoConfig config_of(BackendSetup setup, ManualClock*& clock) {
  auto owned_clock = std::make_unique<ManualClock>();
  clock = owned_clock.get();
  DemoConfig config = build_demo_config(setup.host, "/data/downloads", std::move(owned_clock));
  config.catalog = std::move(setup.catalog);
  config.account = std::move(setup.account);
  config.account_mode = setup.mode;
  config.installation_id = std::move(setup.installation_id);
  config.media_base_url = std::string(kMediaBase);
  config.settings_path = std::move(setup.settings_path);
  config.installs_path = std::move(setup.installs_path);
  return config;
}

}  // namespace

TestBackend simulated_backend(BackendSetup setup) {
  TestBackend backend;
  backend.launcher = build_demo_launcher(config_of(std::move(setup), backend.clock));
  return backend;
}

TestBackend backend_with_packages(BackendSetup setup) {
  TestBackend backend;
  auto engine = std::make_unique<ScriptedEngine>();
  // Taken before the move into Downloads, which empties `engine`.
  backend.engine = engine.get();
  backend.launcher =
      build_demo_launcher(config_of(std::move(setup), backend.clock),
                          Downloads{.engine = std::move(engine), .real_packages = true});
  return backend;
}

std::shared_ptr<ScriptedCatalog> live_catalog(
    std::vector<core::ProductManifest> products, std::vector<core::ReleaseManifest> releases,
    std::vector<core::AnnouncementManifest> announcements) {
  return std::make_shared<ScriptedCatalog>(
      cloud::CatalogContents{.products = std::move(products),
                             .releases = std::move(releases),
                             .announcements = std::move(announcements),
                             .rollout_percents = {}});
}

}  // namespace harventa::backend::test_support
