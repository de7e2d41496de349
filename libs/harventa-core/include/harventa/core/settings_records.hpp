#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

// The user's settings as the page sees them.
namespace harventa::core {

// The release channel the user follows.
HARVENTA_NAMED_ENUM(ChannelPreference, stable, beta);

// The system-wide plug-in folder or the user's own.
HARVENTA_NAMED_ENUM(PluginFolder, system, user);

HARVENTA_NAMED_ENUM(UiLanguage, it);

// Reduced animations: follow the system, always, never.
HARVENTA_NAMED_ENUM(ReduceMotion, system, on, off);

struct Settings {
  ChannelPreference channel = ChannelPreference::stable;
  bool autostart = false;
  bool notifications = false;
  bool auto_download_updates = false;
  // Kilobits per second (125 bytes per second each); 0: no limit set.
  std::uint32_t bandwidth_limit_kbps = 0;
  // The download folder's path as text; it may hold bytes that are not UTF-8,
  // which are written as U+FFFD.
  std::string download_dir{};
  PluginFolder plugin_folder = PluginFolder::user;
  UiLanguage language = UiLanguage::it;
  ReduceMotion reduce_motion = ReduceMotion::system;
  bool operator==(const Settings&) const = default;
};

Json to_json(const Settings& settings);

// The same JSON text as write_json(to_json(...)), written without building the value.
std::string to_json_text(const Settings& settings);

}  // namespace harventa::core
