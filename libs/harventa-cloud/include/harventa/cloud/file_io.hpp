#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace harventa::cloud {

// The whole file, or file_too_large when it holds more than `limit` bytes.
std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit);

// Creates or truncates `path` and writes `bytes`, flushed to disk. A new file
// gets `mode` less the umask; an existing one keeps its own.
std::expected<void, std::error_code> write_file_synced(const std::filesystem::path& path,
                                                       std::string_view bytes,
                                                       std::filesystem::perms mode);

// Writes through a sibling temporary file of its own (flushed to disk before
// it is renamed over the target), so readers see the old file or the new one
// and concurrent writers never share a temporary file. Missing folders are
// created; a failed write removes its temporary file.
std::expected<void, std::error_code> write_file_replacing(const std::filesystem::path& path,
                                                          std::string_view bytes);

}  // namespace harventa::cloud
