#include "harventa/core/download_records.hpp"

#include "record_json.hpp"

namespace harventa::core {

Json to_json(const DownloadTask& task) {
  return {{"task_id", task.task_id},
          {"product_id", task.product_id},
          {"title", task.title},
          {"version", task.version},
          {"kind", record_json::name(task.kind)},
          {"state", record_json::name(task.state)},
          {"bytes_done", task.bytes_done},
          {"bytes_total", task.bytes_total},
          {"speed_bytes_per_second", task.speed_bytes_per_second},
          {"eta_seconds", record_json::optional(task.eta_seconds)},
          {"error", record_json::optional(task.error)},
          {"simulated", task.simulated}};
}

Json to_json(const std::vector<DownloadTask>& tasks) { return record_json::records(tasks); }

}  // namespace harventa::core
