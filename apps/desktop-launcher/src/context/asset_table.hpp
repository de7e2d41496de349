#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/embedded_assets.hpp"

namespace harventa::app {

// The embedded front-end: lookup by absolute path, decompressed on request.
class AssetTable {
 public:
  explicit AssetTable(EmbeddedAssets assets);

  // The file's decompressed content, or nothing when the path is not in the table.
  std::optional<std::string> get(std::string_view path) const;

  // The hash sources of every script file of the table.
  std::span<const std::string_view> global_script_digests() const;
  // The hash sources of the inline scripts of one page (empty for other paths).
  std::span<const std::string_view> page_script_digests(std::string_view path) const;

 private:
  EmbeddedAssets assets_;
};

}  // namespace harventa::app
