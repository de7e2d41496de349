/*
 * Maps the last extension of a path to a media type through a fixed table, and gives
 * application/octet-stream for a missing or unlisted one.
 */
#include "shell/media_type.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace harventa::app {

std::string_view media_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
  }};
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  // Cutting the folders off first keeps the dot in "a.b/file" from counting as an extension.
  const auto name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const auto ext = name.substr(dot);
    // The match is exact, case included: ".PNG" gets the default type.
    const auto found =
        std::ranges::find(kTypes, ext, &std::pair<std::string_view, std::string_view>::first);
    if (found != kTypes.end()) return found->second;
  }
  return "application/octet-stream";
}

}  // namespace harventa::app
