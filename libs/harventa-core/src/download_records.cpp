/*
 * Turns download tasks, singly or as a list, into JSON values and JSON text. One field list,
 * written as a template over the output type, describes the record.
 */
#include "harventa/core/download_records.hpp"

#include "record_writer.hpp"

namespace harventa::core {

template <class Out>
void write_record(Out& out, const DownloadTask& task) {
  object(out, [&] {
    // The quoted keys are separate from the member names, so renaming a member leaves the record
    // unchanged, while changing a key changes what readers of the record see.
    field(out, "task_id", task.task_id);
    field(out, "product_id", task.product_id);
    field(out, "title", task.title);
    field(out, "version", task.version);
    field(out, "kind", task.kind);
    field(out, "state", task.state);
    field(out, "bytes_done", task.bytes_done);
    field(out, "bytes_total", task.bytes_total);
    field(out, "speed_bytes_per_second", task.speed_bytes_per_second);
    field(out, "eta_seconds", task.eta_seconds);
    field(out, "error", task.error);
    field(out, "simulated", task.simulated);
  });
}

HARVENTA_RECORD_OUTPUTS(DownloadTask);

Json to_json(const DownloadTask& task) { return record_value(task); }
Json to_json(const std::vector<DownloadTask>& tasks) { return record_value(tasks); }

std::string to_json_text(const DownloadTask& task) { return record_text(task); }
std::string to_json_text(const std::vector<DownloadTask>& tasks) { return record_text(tasks); }

}  // namespace harventa::core
