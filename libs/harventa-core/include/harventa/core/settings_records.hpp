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
enum class ChannelPreference { stable, beta };
template <>
struct EnumNames<ChannelPreference> {
  static constexpr std::array<std::string_view, 2> names{"stable", "beta"};
};

// The system-wide plug-in folder or the user's own.
enum class PluginFolder { system, user };
template <>
struct EnumNames<PluginFolder> {
  static constexpr std::array<std::string_view, 2> names{"system", "user"};
};

enum class UiLanguage { it };
template <>
struct EnumNames<UiLanguage> {
  static constexpr std::array<std::string_view, 1> names{"it"};
};

// Reduced animations: follow the system, always, never.
enum class ReduceMotion { system, on, off };
template <>
struct EnumNames<ReduceMotion> {
  static constexpr std::array<std::string_view, 3> names{"system", "on", "off"};
};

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

}  // namespace harventa::core
