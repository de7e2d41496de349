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

  // Applies the patch kept in the file as update() does and writes the file
  // back in its normal form. A file that is missing, cannot be read or is not
  // a valid settings file changes nothing and stays as it is; one that holds
  // a bandwidth limit above kMaxBandwidthLimitKbps applies only its channel,
  // automatic start, notifications and automatic update downloads and stays
  // as it is; one that applies but cannot be written back still applies.
  // Answers the applied patch, none when nothing applied.
  std::optional<core::SettingsPatch> load_file();

  // Applies the present fields of the patch and saves the file (also for an
  // empty patch). The file is written first: a write that fails refuses the
  // patch with internal, and nothing changes. A bandwidth limit above
  // kMaxBandwidthLimitKbps refuses the whole patch with invalid_input,
  // changing and saving nothing.
  std::expected<core::Settings, core::IpcError> update(const core::SettingsPatch& patch);

 private:
  std::optional<core::SettingsPatch> read_file() const;
  // The current settings with the patch applied, or its refusal.
  std::expected<core::Settings, core::IpcError> patched(const core::SettingsPatch& patch) const;
  // Writes what the file keeps of `settings`; true without a file.
  bool save(const core::Settings& settings) const;

  core::Settings settings_;
  std::optional<std::filesystem::path> file_;
};

}  // namespace harventa::backend
