#include "shell/painting.hpp"

#include <cstdlib>
#include <system_error>

namespace harventa::app {

namespace {
constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
}

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void choose_painting(const std::filesystem::path& dri_folder) {
  if (!has_render_node(dri_folder)) ::setenv(kCpuPainting, "1", 0);
}

}  // namespace harventa::app
