/*
 * Finds out whether a folder takes files by creating it and writing a probe into it, and passes on
 * the text of the step that failed.
 */
#include "folders/writable_folder.hpp"

#include "harventa/core/platform/application_data_folder.hpp"
#include "harventa/core/platform/file_io.hpp"

namespace harventa::app {
namespace {

// About the size of what the folders receive: a compiled content filter.
constexpr std::size_t kProbeBytes = 4096;

}  // namespace

std::optional<std::string> unwritable_cause(const std::filesystem::path& folder) {
  if (auto made = core::create_private_folder(folder); !made) return made.error().detail;
  const auto probe = folder / ".write-probe";
  // The probe carries real bytes because an empty file can often still be created on a full disk.
  if (auto written =
          core::write_file_replacing(probe, std::string(kProbeBytes, '\0'), core::kPrivateFileMode);
      !written) {
    return folder.string() + ": " + written.error().message();
  }
  // The write has succeeded by now, so a probe that cannot be removed does not change the answer.
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return std::nullopt;
}

}  // namespace harventa::app
