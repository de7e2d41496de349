#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "harventa/core/arguments.hpp"
#include "harventa/core/settings_records.hpp"

// settings.json: the user's settings that survive a restart, kept as one
// SettingsPatch. Only the release channel, the bandwidth limit and the motion
// preference are written; the other keys are written as null.
namespace harventa::backend {

// The file's text: one object indented by two spaces with the keys channel,
// autostart, notifications, auto_download_updates, bandwidth_limit_kbps,
// plugin_folder, language and reduce_motion in this order, every key present,
// an absent value as null; no line break at the end.
std::string encode_settings_file(const core::SettingsPatch& patch);

// The patch that the file keeps of the settings.
core::SettingsPatch kept_settings(const core::Settings& settings);

// Why a settings file holds no settings.
struct SettingsFileError {
  enum class Kind {
    InvalidJson,      // not one JSON document, or a setting given twice
    InvalidSettings,  // a value that no setting takes
  };
  Kind kind;
  std::string detail;  // the reader's text

  static SettingsFileError invalid_json(std::string text) {
    return {Kind::InvalidJson, std::move(text)};
  }
  static SettingsFileError invalid_settings(std::string text) {
    return {Kind::InvalidSettings, std::move(text)};
  }
  friend bool operator==(const SettingsFileError&, const SettingsFileError&) = default;
};

// The reader's text.
std::string describe_settings_file_error(const SettingsFileError& error);

// Reads the file's text: a SettingsPatch as an object (keys it does not define
// are skipped, a defined key given twice is refused) or as an array of values
// in key order, its enumeration values by name; only white space may surround
// it (no byte-order mark).
std::expected<core::SettingsPatch, SettingsFileError> parse_settings_file(std::string_view text);

}  // namespace harventa::backend
