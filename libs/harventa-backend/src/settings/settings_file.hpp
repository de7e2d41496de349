#pragma once

#include <expected>
#include <string>
#include <string_view>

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

// Reads the file's text: a SettingsPatch as an object (keys it does not define
// are skipped, a defined key given twice is refused) or as an array of values
// in key order, its enumeration values by name; only white space may surround
// it (no byte-order mark).
std::expected<core::SettingsPatch, std::string> parse_settings_file(std::string_view text);

}  // namespace harventa::backend
