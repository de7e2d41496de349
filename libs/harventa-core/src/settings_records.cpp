#include "harventa/core/settings_records.hpp"

#include "record_json.hpp"

namespace harventa::core {

using record_json::name;

Json to_json(const Settings& settings) {
  return {{"channel", name(settings.channel)},
          {"autostart", settings.autostart},
          {"notifications", settings.notifications},
          {"auto_download_updates", settings.auto_download_updates},
          {"bandwidth_limit_kbps", settings.bandwidth_limit_kbps},
          {"download_dir", settings.download_dir},
          {"plugin_folder", name(settings.plugin_folder)},
          {"language", name(settings.language)},
          {"reduce_motion", name(settings.reduce_motion)}};
}

}  // namespace harventa::core
