/*
 * Serves files from tables of Brotli-compressed data and hands out the script hashes recorded
 * beside them. The table holds only views, so the embedded data must outlive it, and each get
 * decompresses the file again.
 */
#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace harventa::app {

AssetTable::AssetTable(EmbeddedAssets assets) : assets_(assets) {}

std::optional<std::string> AssetTable::get(std::string_view path) const {
  // Paths are compared exactly, leading slash and case included, so "/" does not stand for
  // "/index.html".
  const auto file = std::ranges::find(assets_.files, path, &EmbeddedFile::path);
  if (file == assets_.files.end()) return std::nullopt;
  std::string content(file->size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes written, so a file shorter than
  // recorded is caught by the size comparison.
  std::size_t size = content.size();
  const auto result = BrotliDecoderDecompress(file->brotli.size(), file->brotli.data(), &size,
                                              reinterpret_cast<std::uint8_t*>(content.data()));
  // The table is a constant of the program: a failure here is a broken build.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file->size) {
    throw std::logic_error("embedded asset " + std::string(path) + " does not decompress");
  }
  return content;
}

std::span<const std::string_view> AssetTable::global_script_digests() const {
  return assets_.script_digests;
}

std::span<const std::string_view> AssetTable::page_script_digests(std::string_view path) const {
  const auto page = std::ranges::find(assets_.pages, path, &EmbeddedPage::path);
  if (page == assets_.pages.end()) return {};
  return page->script_digests;
}

}  // namespace harventa::app
