#include "harventa/core/status_records.hpp"

#include "record_json.hpp"

namespace harventa::core {

using record_json::name;
using record_json::optional;

Json to_json(const CatalogStatus& status) {
  return {{"origin", optional(status.origin)},
          {"connection", name(status.connection)},
          {"fetched_at", optional(status.fetched_at)},
          {"checked_at", optional(status.checked_at)},
          {"revision", optional(status.revision)},
          {"environment", optional(status.environment)},
          {"api_base", optional(status.api_base)},
          {"dropped_items", status.dropped_items},
          {"refreshing", status.refreshing}};
}

Json to_json(const HostView& host) {
  return {{"preset", name(host.preset)},
          {"os", name(host.os)},
          {"arch", name(host.arch)},
          {"os_version", host.os_version}};
}

Json to_json(const DevState& state) {
  return {{"offline", state.offline},
          {"server_error", state.server_error},
          {"latency_ms", state.latency_ms},
          {"host", to_json(state.host)},
          {"large_catalog", state.large_catalog},
          {"empty_account", state.empty_account},
          {"fail_next_download", state.fail_next_download},
          {"fail_next_verification", state.fail_next_verification},
          {"session_expired", state.session_expired},
          {"demo_clock", state.demo_clock}};
}

Json to_json(const AppInfo& info) {
  return {{"product_name", info.product_name},
          {"version", info.version},
          {"identifier", info.identifier},
          {"build_channel", name(info.build_channel)},
          {"synthetic_data", info.synthetic_data}};
}

Json to_json(const OpenProductResult& result) {
  return {{"product_id", result.product_id}, {"simulated", result.simulated}};
}

Json to_json(const OpenLinkResult& result) {
  return {{"url", result.url}, {"opened", result.opened}, {"simulated", result.simulated}};
}

}  // namespace harventa::core
