#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace harventa::app {

// One file of the built front-end, stored Brotli-compressed.
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
  std::size_t size;
};

// The hash sources of the inline scripts of one HTML page.
struct EmbeddedPage {
  std::string_view path;
  std::span<const std::string_view> script_digests;
};

// What the build step produces from the front-end's output folder.
struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> script_digests;
  std::span<const EmbeddedPage> pages;
};

// Generated at build time: the launcher's front-end and its window icons.
EmbeddedAssets embedded_frontend();
EmbeddedAssets embedded_icons();

}  // namespace harventa::app
