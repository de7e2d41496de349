/*
 * Turns six status and result types into JSON. Each write_record template names the keys and hands
 * the members to an output it takes as a parameter, so to_json and to_json_text share one list for
 * each type. A key changed in a list therefore changes in both forms. Five of the types have both;
 * HostView has a Json form here but no text function of its own.
 */
#include "harventa/core/status_records.hpp"

#include "record_writer.hpp"

namespace harventa::core {

// The field calls name keys as string literals, so renaming a member does not rename its key.
// Readers of the JSON depend on the literal.
template <class Out>
void write_record(Out& out, const CatalogStatus& status) {
  object(out, [&] {
    field(out, "origin", status.origin);
    field(out, "connection", status.connection);
    field(out, "fetched_at", status.fetched_at);
    field(out, "checked_at", status.checked_at);
    field(out, "revision", status.revision);
    field(out, "environment", status.environment);
    field(out, "api_base", status.api_base);
    field(out, "dropped_items", status.dropped_items);
    field(out, "refreshing", status.refreshing);
  });
}

template <class Out>
void write_record(Out& out, const HostView& host) {
  object(out, [&] {
    field(out, "preset", host.preset);
    field(out, "os", host.os);
    field(out, "arch", host.arch);
    field(out, "os_version", host.os_version);
  });
}

template <class Out>
void write_record(Out& out, const DevState& state) {
  object(out, [&] {
    field(out, "offline", state.offline);
    field(out, "server_error", state.server_error);
    field(out, "latency_ms", state.latency_ms);
    // This member is a record itself: HostView has its own write_record above, and its keys are
    // kept there instead of being repeated here.
    field(out, "host", state.host);
    field(out, "large_catalog", state.large_catalog);
    field(out, "empty_account", state.empty_account);
    field(out, "fail_next_download", state.fail_next_download);
    field(out, "fail_next_verification", state.fail_next_verification);
    field(out, "session_expired", state.session_expired);
    field(out, "demo_clock", state.demo_clock);
  });
}

template <class Out>
void write_record(Out& out, const AppInfo& info) {
  object(out, [&] {
    field(out, "product_name", info.product_name);
    field(out, "version", info.version);
    field(out, "identifier", info.identifier);
    field(out, "build_channel", info.build_channel);
    field(out, "synthetic_data", info.synthetic_data);
  });
}

template <class Out>
void write_record(Out& out, const OpenProductResult& result) {
  object(out, [&] {
    field(out, "product_id", result.product_id);
    // Written as a key of its own, separate from the product id, so a simulated result keeps the
    // same shape as a real one.
    field(out, "simulated", result.simulated);
  });
}

template <class Out>
void write_record(Out& out, const OpenLinkResult& result) {
  object(out, [&] {
    field(out, "url", result.url);
    // Passed on as stored, like simulated below; neither flag is worked out from the other here.
    field(out, "opened", result.opened);
    field(out, "simulated", result.simulated);
  });
}

// Each record type above has one line here. A new write_record goes with a new line in this list.
HARVENTA_RECORD_OUTPUTS(CatalogStatus);
HARVENTA_RECORD_OUTPUTS(HostView);
HARVENTA_RECORD_OUTPUTS(DevState);
HARVENTA_RECORD_OUTPUTS(AppInfo);
HARVENTA_RECORD_OUTPUTS(OpenProductResult);
HARVENTA_RECORD_OUTPUTS(OpenLinkResult);

Json to_json(const CatalogStatus& status) { return record_value(status); }
Json to_json(const HostView& host) { return record_value(host); }
Json to_json(const DevState& state) { return record_value(state); }
Json to_json(const AppInfo& info) { return record_value(info); }
Json to_json(const OpenProductResult& result) { return record_value(result); }
Json to_json(const OpenLinkResult& result) { return record_value(result); }

// There is no overload for HostView; its fields reach text as part of DevState.
std::string to_json_text(const CatalogStatus& status) { return record_text(status); }
std::string to_json_text(const DevState& state) { return record_text(state); }
std::string to_json_text(const AppInfo& info) { return record_text(info); }
std::string to_json_text(const OpenProductResult& result) { return record_text(result); }
std::string to_json_text(const OpenLinkResult& result) { return record_text(result); }

}  // namespace harventa::core
