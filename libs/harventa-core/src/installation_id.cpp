/*
 * Gives an installation its identifier: the stored one when it is valid, otherwise a fresh random
 * one, which is then stored for later starts. Stored text is trimmed of white space and must then
 * be 32 hex digits; a missing, unreadable or invalid file leads to replacement. Storing may fail
 * without the caller being told, and if no random identifier can be made, a fixed zero one is
 * returned and nothing is written.
 */
#include "harventa/core/installation_id.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>

#include "harventa/core/platform/application_data_folder.hpp"
#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/random.hpp"

namespace harventa::core {
namespace {

constexpr std::size_t kMaxStoredBytes = 64 * 1024;
constexpr const char* kZeroId = "00000000000000000000000000000000";

// The text without Unicode white space at both ends; none when it is not UTF-8.
std::optional<std::string_view> trim_utf8_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // ICU's macro indexes with 32-bit integers; the limit given to the file read is far below their
  // range.
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t first_kept = -1;
  std::int32_t end_kept = 0;
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative code point for malformed UTF-8.
    if (c < 0) return std::nullopt;
    if (u_isUWhiteSpace(c)) continue;
    if (first_kept < 0) first_kept = start;
    // The macro has moved i past the character, so this is the end of the last one kept. For "  ab
    // \n" the kept range is 2 to 4; white space between kept characters stays.
    end_kept = i;
  }
  if (first_kept < 0) return std::string_view{};
  return text.substr(static_cast<std::size_t>(first_kept),
                     static_cast<std::size_t>(end_kept - first_kept));
}

bool is_stored_id(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Best effort: a failure leaves the identifier to this run.
void store_id(const std::filesystem::path& data_folder, const std::filesystem::path& file,
              const std::string& id) {
  // Without its folder the file cannot be written, so the attempt ends here.
  if (!create_private_folder(data_folder)) return;
  (void)write_file_replacing(file, id);
}

}  // namespace

std::string load_or_create_installation_id(const std::filesystem::path& data_folder,
                                           const RandomIdSource& random_id) {
  const auto file = data_folder / kInstallationIdFileName;
  if (const auto stored = read_file_limited(file, kMaxStoredBytes)) {
    const auto trimmed = trim_utf8_white_space(*stored);
    // Returned with its letter case as stored, and the file is not rewritten.
    if (trimmed && is_stored_id(*trimmed)) return std::string(*trimmed);
  }
  auto fresh = random_id();
  if (!fresh) return kZeroId;  // a passing failure must not become this installation's identity
  store_id(data_folder, file, *fresh);
  return std::move(*fresh);
}

std::string load_or_create_installation_id(const std::filesystem::path& data_folder) {
  return load_or_create_installation_id(data_folder, random_id_16);
}

}  // namespace harventa::core
