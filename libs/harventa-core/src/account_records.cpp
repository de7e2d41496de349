#include "harventa/core/account_records.hpp"

#include "record_json.hpp"

namespace harventa::core {
namespace {

struct SessionWriter {
  Json operator()(const SessionSignedOut& s) const {
    return {{"state", "signed_out"}, {"simulated", s.simulated}};
  }
  Json operator()(const SessionSignedIn& s) const {
    return {{"state", "signed_in"}, {"display_name", s.display_name}, {"simulated", s.simulated}};
  }
  Json operator()(const SessionExpired& s) const {
    return {{"state", "expired"}, {"display_name", s.display_name}};
  }
  Json operator()(const SessionUnavailable&) const { return {{"state", "unavailable"}}; }
};

}  // namespace

Json to_json(const Session& session) { return std::visit(SessionWriter{}, session); }

Json to_json(const LibraryItem& item) {
  return {{"card", to_json(item.card)},
          {"entitlement", record_json::name(item.entitlement)},
          {"license_source", record_json::optional(item.license_source)}};
}

Json to_json(const LibraryPage& page) {
  return {{"session", to_json(page.session)},
          {"items", record_json::records(page.items)},
          {"source", to_json(page.source)}};
}

}  // namespace harventa::core
