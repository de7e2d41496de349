/*
 * Turns an identifier and a data folder into a bus name, and that name into an object path.
 */
#include "shell/launcher_name.hpp"

#include <algorithm>

#include "harventa/core/hash.hpp"
#include "harventa/core/hex.hpp"

namespace harventa::app {

std::string launcher_name_id(const std::string& identifier, const std::filesystem::path& folder) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(folder, error);
  if (error) canonical = folder;
  const auto digest = core::sha256_bytes(std::string_view(canonical.native()));
  return identifier + ".f" + core::hex_lower(std::span(digest.bytes).first(8));
}

// Object paths allow neither dots nor hyphens: "a.b-c.f01" becomes "/a/b_c/f01".
std::string launcher_object_path(std::string id) {
  std::ranges::replace(id, '.', '/');
  std::ranges::replace(id, '-', '_');
  return "/" + id;
}

}  // namespace harventa::app
