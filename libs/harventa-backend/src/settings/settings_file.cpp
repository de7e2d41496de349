/*
 * Turns a settings patch into the JSON text of the settings file and back. For writing,
 * kept_settings narrows the full settings to a patch and encode_settings_file prints it. For
 * reading, parse_settings_file goes through strict JSON, a check on the enumeration values and the
 * core argument reader, and the first step that fails decides the kind of the error. Both
 * directions rely on the order of kKeys.
 */
#include "settings/settings_file.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json_messages.hpp"

namespace harventa::backend {
namespace {

// The order matters twice: encode_settings_file pairs keys and fields by index, and in the array
// form a value's position is its key's index, so element 4 is bandwidth_limit_kbps.
constexpr std::array<std::string_view, 8> kKeys = {
    "channel",       "autostart", "notifications", "auto_download_updates", "bandwidth_limit_kbps",
    "plugin_folder", "language",  "reduce_motion"};
constexpr std::array<std::string_view, 4> kEnumerationKeys = {"channel", "plugin_folder",
                                                              "language", "reduce_motion"};

template <class T>
core::Json value_or_null(const std::optional<T>& value) {
  // An absent value still yields a JSON null, which keeps its key in the file.
  if (!value) return nullptr;
  if constexpr (core::NamedEnum<T>) {
    return std::string(core::enum_name(*value));
  } else {
    return *value;
  }
}

// The argument reader also takes an enumeration value as an object whose one
// key is its name; the file holds names only.
std::optional<std::string> enumeration_not_by_name(const core::Json& document) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    // The loop walks kKeys, not the shorter list, because i must be the array position: 5 for
    // plugin_folder, not 1.
    if (std::ranges::find(kEnumerationKeys, kKeys[i]) == kEnumerationKeys.end()) continue;
    const core::Json* value = nullptr;
    if (document.is_object()) {
      if (auto found = document.find(kKeys[i]); found != document.end()) value = &*found;
    } else if (document.is_array() && i < document.size()) {
      value = &document[i];
    }
    // Null stands for an absent setting. Any string passes here, even an unknown name, which
    // read_settings_patch refuses later.
    if (value != nullptr && !value->is_null() && !value->is_string()) {
      return core::invalid_type_text(*value, "a string");
    }
  }
  return std::nullopt;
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
  return {.channel = settings.channel,
          .bandwidth_limit_kbps = settings.bandwidth_limit_kbps,
          .reduce_motion = settings.reduce_motion};
}

std::string describe_settings_file_error(const SettingsFileError& error) { return error.detail; }

std::expected<core::SettingsPatch, SettingsFileError> parse_settings_file(std::string_view text) {
  // A setting given twice is refused; keys that are not settings may repeat,
  // like everything else that is skipped.
  auto document = core::read_json_strict(text, [](int depth, std::string_view key) {
    // True lets the key be skipped. Depth 1 is the outermost object, so a channel key inside an
    // unknown value is not taken for the setting.
    return depth != 1 || std::ranges::find(kKeys, key) == kKeys.end();
  });
  if (!document)
    return std::unexpected(
        SettingsFileError::invalid_json(core::describe_json_error(document.error())));
  // Has to come before read_settings_patch, which would accept {"beta":null} as a channel.
  if (auto refused = enumeration_not_by_name(*document)) {
    return std::unexpected(SettingsFileError::invalid_settings(std::move(*refused)));
  }
  auto patch = core::read_settings_patch(*document);
  if (!patch)
    return std::unexpected(
        SettingsFileError::invalid_settings(core::describe_args_error(patch.error())));
  return std::move(*patch);
}

}  // namespace harventa::backend
