/*
 * Turns a settings patch into the JSON text of the settings file and back. Both directions share
 * kKeys: the encoder takes its key names from it by position, and the parser uses it to tell which
 * top-level keys must not repeat. Parsing here adds the syntax error and the duplicate check, then
 * core::read_settings_patch reads the values out of the document.
 */
#include "harventa/backend/settings_file.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "harventa/core/enum_names.hpp"

namespace harventa::backend {
namespace {

// encode_settings_file picks these by index, so a reordered entry would write a value under
// another setting's name.
constexpr std::array<std::string_view, 8> kKeys = {
    "channel",       "autostart", "notifications", "auto_download_updates", "bandwidth_limit_kbps",
    "plugin_folder", "language",  "reduce_motion"};

template <class T>
core::Json value_or_null(const std::optional<T>& value) {
  // An absent setting becomes an explicit null, so its key still appears in the file.
  if (!value) return nullptr;
  if constexpr (core::NamedEnum<T>) {
    return std::string(core::enum_name(*value));
  } else {
    return *value;
  }
}

}  // namespace

std::string encode_settings_file(const core::SettingsPatch& patch) {
  const core::Json file = {
      {kKeys[0], value_or_null(patch.channel)},
      {kKeys[1], value_or_null(patch.autostart)},
      {kKeys[2], value_or_null(patch.notifications)},
      {kKeys[3], value_or_null(patch.auto_download_updates)},
      {kKeys[4], value_or_null(patch.bandwidth_limit_kbps)},
      {kKeys[5], value_or_null(patch.plugin_folder)},
      {kKeys[6], value_or_null(patch.language)},
      {kKeys[7], value_or_null(patch.reduce_motion)},
  };
  return core::write_json_pretty(file);
}

core::SettingsPatch kept_settings(const core::Settings& settings) {
  // Patch fields not named here stay empty, and encode_settings_file would write them as null.
  return {.channel = settings.channel,
          .bandwidth_limit_kbps = settings.bandwidth_limit_kbps,
          .reduce_motion = settings.reduce_motion};
}

std::expected<core::SettingsPatch, std::string> parse_settings_file(std::string_view text) {
  // Keys of the outermost object, to refuse a setting given twice; keys that
  // are not settings may repeat, like everything else that is skipped.
  std::set<std::string> seen;
  std::optional<std::string> repeated;
  // Repeats have to be caught during the parse, because the finished document holds one value per
  // key. Returning true keeps every element.
  auto watch = [&](int depth, core::Json::parse_event_t event, core::Json& parsed) {
    if (event == core::Json::parse_event_t::key && depth == 1 && !repeated) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (std::ranges::find(kKeys, key) != kKeys.end() && !seen.insert(key).second) {
        repeated = key;
      }
    }
    return true;
  };
  core::Json document;
  try {
    document = core::Json::parse(text.begin(), text.end(), watch);
  } catch (const core::Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  // A syntax error anywhere in the text wins over a duplicate, since the parse has then already
  // returned.
  if (repeated) return std::unexpected("duplicate field `" + *repeated + "`");
  return core::read_settings_patch(document);
}

}  // namespace harventa::backend
