#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "harventa/core/arguments.hpp"
#include "harventa/core/ipc_error.hpp"
#include "harventa/core/settings_records.hpp"

namespace harventa::backend {

// The highest bandwidth limit a patch may set, in kilobits per second.
inline constexpr std::uint32_t kMaxBandwidthLimitKbps = 10'000'000;

// The user's settings as the launcher holds them, kept in a settings file
// when it has one. The download folder is fixed at construction.
class UserSettings {
 public:
  // The defaults: stable channel, no automatic start, notifications on, no
  // automatic update downloads, no bandwidth limit, the system plug-in
  // folder, Italian and the system's motion preference.
  UserSettings(std::string download_dir, std::optional<std::filesystem::path> file);

  const core::Settings& current() const { return settings_; }

  // The patch kept in the file; none when there is no file, it cannot be
  // read or it is not a valid settings file.
  std::optional<core::SettingsPatch> read_file() const;

  // Applies the present fields of the patch and saves the file (also for an
  // empty patch). A bandwidth limit above kMaxBandwidthLimitKbps refuses the
  // whole patch with invalid_input, changing and saving nothing. A file that
  // cannot be written is not reported.
  std::expected<core::Settings, core::IpcError> update(const core::SettingsPatch& patch);

 private:
  core::Settings settings_;
  std::optional<std::filesystem::path> file_;
};

}  // namespace harventa::backend
