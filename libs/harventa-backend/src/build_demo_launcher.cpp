// Where the demo world joins the launcher: the only file outside demo/ that
// includes it.
#include "build_demo_launcher.hpp"

#include "demo/demo_dataset.hpp"
#include "demo/demo_world.hpp"
#include "demo/download_queue.hpp"
#include "downloads/package_downloads.hpp"

namespace harventa::backend {

// A data set that fails to load ends the program here, before any launcher exists. The data set
// supplies the account and the installed versions in either case, but its catalog is used only
// when the configuration brings none.
std::unique_ptr<LauncherBackend> build_demo_launcher(DemoConfig config, Downloads downloads) {
  auto dataset = load_demo_dataset(embedded_demo_documents());
  if (!dataset) panic_invalid_demo_dataset(dataset.error());
  DemoWorld world{
      .account = {.display_name = dataset->account.display_name,
                  .entitlements = entitlements_from_account(dataset->account.entitlements)},
      .installed = std::move(dataset->installed),
      .fixed_instant = std::nullopt,
      .large_catalog = &large_synthetic_catalog};
  if (!config.catalog) {
    config.catalog = embedded_catalog_of(*dataset);
    // The fixed instant goes with the embedded catalog; with a configured catalog it stays empty.
    world.fixed_instant = demo_instant();
  }
  return std::make_unique<DemoLauncher>(std::move(config), std::move(world), std::move(downloads));
}

std::unique_ptr<LauncherBackend> build_demo_launcher(DemoConfig config) {
  Downloads downloads;
  if (config.package_downloads) {
    downloads = {.engine = std::make_unique<PackageDownloads>(std::move(*config.package_downloads)),
                 .real_packages = true};
  } else {
    // The clock is read while the configuration is still whole; it is moved into the launcher only
    // afterwards.
    downloads = {.engine = std::make_unique<DownloadQueue>(config.clock->now_ms()),
                 .real_packages = false};
  }
  return build_demo_launcher(std::move(config), std::move(downloads));
}

}  // namespace harventa::backend
