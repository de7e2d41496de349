#include "demo_launcher.hpp"
#include "harventa/backend/download_queue.hpp"
#include "harventa/backend/package_downloads.hpp"

namespace harventa::backend {

std::unique_ptr<LauncherBackend> build_demo_launcher(DemoConfig config) {
  auto dataset = load_demo_dataset(embedded_demo_documents());
  if (!dataset) panic_invalid_demo_dataset(dataset.error());
  Downloads downloads;
  if (config.package_downloads) {
    downloads = {.engine = std::make_unique<PackageDownloads>(std::move(*config.package_downloads)),
                 .real_packages = true};
  } else {
    downloads = {.engine = std::make_unique<DownloadQueue>(config.clock->now_ms()),
                 .real_packages = false};
  }
  return std::make_unique<DemoLauncher>(std::move(*dataset), std::move(config),
                                        std::move(downloads));
}

}  // namespace harventa::backend
