/*
 * Turns the session, library entry and library page records into JSON. Each record's fields are
 * listed in one write_record template over the output type, and nested records, such as the card
 * inside an entry, are passed on as plain fields. A session can be one of several alternatives, so
 * its `state` field tells the reader which one was written.
 */
#include "harventa/core/account_records.hpp"

#include "record_writer.hpp"

namespace harventa::core {

// Made for every output by catalog_records.cpp.
template <class Out>
void write_record(Out& out, const ProductCard& card);
template <class Out>
void write_record(Out& out, const DataSource& source);
namespace {

// std::visit needs a call for every alternative of Session, so a new one without an operator here
// stops the build.
template <class Out>
struct SessionWriter {
  Out& out;
  void operator()(const SessionSignedOut& s) const {
    field(out, "state", "signed_out");
    field(out, "simulated", s.simulated);
  }
  void operator()(const SessionSignedIn& s) const {
    field(out, "state", "signed_in");
    field(out, "display_name", s.display_name);
    field(out, "simulated", s.simulated);
  }
  // Keeps the name but writes no `simulated`, so the fields present depend on `state`.
  void operator()(const SessionExpired& s) const {
    field(out, "state", "expired");
    field(out, "display_name", s.display_name);
  }
  void operator()(const SessionUnavailable&) const { field(out, "state", "unavailable"); }
};

}  // namespace

template <class Out>
void write_record(Out& out, const Session& session) {
  // The object is opened here and the visitor adds only fields, so they lie beside `state`, not
  // nested.
  object(out, [&] { std::visit(SessionWriter{out}, session); });
}

template <class Out>
void write_record(Out& out, const LibraryItem& item) {
  object(out, [&] {
    field(out, "card", item.card);
    field(out, "entitlement", item.entitlement);
    field(out, "license_source", item.license_source);
  });
}

template <class Out>
void write_record(Out& out, const LibraryPage& page) {
  object(out, [&] {
    field(out, "session", page.session);
    field(out, "items", page.items);
    field(out, "source", page.source);
  });
}

HARVENTA_RECORD_OUTPUTS(Session);
HARVENTA_RECORD_OUTPUTS(LibraryItem);
HARVENTA_RECORD_OUTPUTS(LibraryPage);

Json to_json(const Session& session) { return record_value(session); }
Json to_json(const LibraryItem& item) { return record_value(item); }
Json to_json(const LibraryPage& page) { return record_value(page); }

std::string to_json_text(const Session& session) { return record_text(session); }
std::string to_json_text(const LibraryPage& page) { return record_text(page); }

}  // namespace harventa::core
