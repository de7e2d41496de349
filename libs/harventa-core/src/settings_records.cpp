/*
 * Writes the Settings fields as JSON from one field list. The write_record template takes the
 * output as a parameter, so to_json and to_json_text, which differ in the kind of result they
 * return, need no key list of their own.
 */
#include "harventa/core/settings_records.hpp"

#include "record_writer.hpp"

namespace harventa::core {

template <class Out>
void write_record(Out& out, const Settings& settings) {
  object(out, [&] {
    field(out, "channel", settings.channel);
    field(out, "autostart", settings.autostart);
    field(out, "notifications", settings.notifications);
    field(out, "auto_download_updates", settings.auto_download_updates);
    field(out, "bandwidth_limit_kbps", settings.bandwidth_limit_kbps);
    field(out, "download_dir", settings.download_dir);
    field(out, "plugin_folder", settings.plugin_folder);
    field(out, "language", settings.language);
    field(out, "reduce_motion", settings.reduce_motion);
  });
}

HARVENTA_RECORD_OUTPUTS(Settings);

Json to_json(const Settings& settings) { return record_value(settings); }

std::string to_json_text(const Settings& settings) { return record_text(settings); }

}  // namespace harventa::core
