#include "folders/data_folder.hpp"

#include <iostream>

#include "harventa/core/platform/application_data_folder.hpp"

namespace harventa::app {

std::expected<std::filesystem::path, core::PlatformError> open_data_folder() {
  auto folder = core::application_data_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  // A data folder that cannot be written (read-only, full) still shows the page.
  if (auto made = core::create_private_folder(cache_folder(*folder)); !made) {
    std::cerr << "[harventa] warning: no cache in this run: " << made.error().detail << '\n';
  }
  return std::move(*folder);
}

std::filesystem::path cache_folder(const std::filesystem::path& data_folder) {
  return data_folder / "cache";
}

}  // namespace harventa::app
