/*
 * Holds the current settings in memory and keeps part of them in an optional file. Both load_file
 * and update build the new settings with patched, but they save in opposite order: update writes
 * first and changes memory only on success, while load_file changes memory first and ignores a
 * failed write. The constructor does not read the file, so load_file has to run before the first
 * update; otherwise that update replaces the file with values based on the defaults.
 */
#include "settings/user_settings.hpp"

#include <utility>

#include "harventa/core/platform/file_io.hpp"
#include "settings/settings_file.hpp"

namespace harventa::backend {
namespace {

// A settings file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

template <class T>
void apply(const std::optional<T>& value, T& setting) {
  if (value) setting = *value;
}

}  // namespace

UserSettings::UserSettings(std::string download_dir, std::optional<std::filesystem::path> file)
    : settings_{.channel = core::ChannelPreference::stable,
                .autostart = false,
                .notifications = true,
                .auto_download_updates = false,
                .bandwidth_limit_kbps = 0,
                .download_dir = std::move(download_dir),
                .plugin_folder = core::PluginFolder::system,
                .language = core::UiLanguage::it,
                .reduce_motion = core::ReduceMotion::system},
      file_(std::move(file)) {}

// No path, a failed read and a refused text all end as nullopt, so load_file treats them alike and
// writes nothing.
std::optional<core::SettingsPatch> UserSettings::read_file() const {
  if (!file_) return std::nullopt;
  auto text = core::read_file_limited(*file_, kMaxSettingsFileBytes);
  if (!text) return std::nullopt;
  auto patch = parse_settings_file(*text);
  if (!patch) return std::nullopt;
  return *patch;
}

std::expected<core::Settings, core::IpcError> UserSettings::patched(
    const core::SettingsPatch& patch) const {
  // The limit itself is allowed: 10'000'000 passes and 10'000'001 is refused.
  if (patch.bandwidth_limit_kbps && *patch.bandwidth_limit_kbps > kMaxBandwidthLimitKbps) {
    return std::unexpected(
        core::IpcError{.code = core::IpcErrorCode::invalid_input,
                       .retryable = false,
                       .issues = {{.code = "invalid_value", .pointer = "/bandwidth_limit_kbps"}}});
  }
  // Works on a copy, so a refusal or a failed save leaves settings_ untouched. The download folder
  // is carried over, as no patch field is applied to it.
  core::Settings settings = settings_;
  apply(patch.channel, settings.channel);
  apply(patch.autostart, settings.autostart);
  apply(patch.notifications, settings.notifications);
  apply(patch.auto_download_updates, settings.auto_download_updates);
  apply(patch.bandwidth_limit_kbps, settings.bandwidth_limit_kbps);
  apply(patch.plugin_folder, settings.plugin_folder);
  apply(patch.language, settings.language);
  apply(patch.reduce_motion, settings.reduce_motion);
  return settings;
}

bool UserSettings::save(const core::Settings& settings) const {
  // Without a file there is no write that could fail, so update goes on and changes memory only.
  if (!file_) return true;
  return core::write_file_replacing(*file_, encode_settings_file(kept_settings(settings)))
      .has_value();
}

std::optional<core::SettingsPatch> UserSettings::load_file() {
  auto patch = read_file();
  if (!patch) return std::nullopt;
  auto settings = patched(*patch);
  if (!settings) {
    // A limit out of range leaves it and the settings after it alone; the
    // settings before it apply, and the file stays as it is.
    const core::SettingsPatch before_limit{.channel = patch->channel,
                                           .autostart = patch->autostart,
                                           .notifications = patch->notifications,
                                           .auto_download_updates = patch->auto_download_updates};
    // value() has a result here: patched refuses only a limit that is present, and before_limit
    // has none.
    settings_ = patched(before_limit).value();
    return before_limit;
  }
  settings_ = std::move(*settings);
  // The file already holds these settings when it cannot be normalised.
  (void)save(settings_);
  // The patch as it was read, so it also names settings such as autostart that the save has just
  // turned to null in the file.
  return patch;
}

std::expected<core::Settings, core::IpcError> UserSettings::update(
    const core::SettingsPatch& patch) {
  auto settings = patched(patch);
  if (!settings) return settings;
  // This has to precede the assignment; the other way round, a failed write would leave memory
  // holding settings that the caller was told were refused.
  if (!save(*settings)) return std::unexpected(core::ipc_error(core::IpcErrorCode::internal));
  settings_ = std::move(*settings);
  return settings_;
}

}  // namespace harventa::backend
