/*
 * Steers WebKit's painting through one environment variable: choose_painting may set it and
 * paints_on_cpu reads it back, so a value set here and one inherited from the environment are
 * treated alike.
 */
#include "shell/painting.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace harventa::app {

namespace {
constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
}

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  // With the error_code overloads a missing or unreadable folder ends the loop and counts as
  // having no render node, instead of throwing.
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void choose_painting(const std::filesystem::path& dri_folder) {
  // The final 0 tells setenv not to overwrite, so even an inherited "0" stays.
  if (!has_render_node(dri_folder)) ::setenv(kCpuPainting, "1", 0);
}

bool paints_on_cpu() {
  const char* value = std::getenv(kCpuPainting);
  return value != nullptr && std::string_view(value) == "1";
}

void mark_cpu_painting(WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new(
      "document.documentElement.dataset.painting = 'cpu';", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace harventa::app
