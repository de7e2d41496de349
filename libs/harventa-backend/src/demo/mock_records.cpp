/*
 * Turns the JSON text of four demo documents into typed structs. Each public reader hands its
 * record type to one shared template, which parses the text and then fills the struct through the
 * Record tables below. A table pairs each key with a reader chosen from the member's type, so a
 * list of records leads on to the table of its element. Parse failures and record failures come
 * back as different kinds of MockRecordError, and a failed read returns no partial record.
 */
#include "demo/mock_records.hpp"

#include "demo/strict_record.hpp"

namespace harventa::backend {
namespace strict {

// Stands before MockAccount's table, whose `entitlements` reader needs this specialisation
// declared when it is instantiated.
template <>
struct Record<MockEntitlement> {
  static constexpr std::string_view name = "MockEntitlement";
  // Row order is part of the accepted input: the array form ["demo-b","revoked","test_device"] is
  // matched by position, so swapping rows changes its meaning.
  static constexpr std::array<Field<MockEntitlement>, 3> fields{{
      {"product_id", &read_member<&MockEntitlement::product_id>},
      {"status", &read_member<&MockEntitlement::status>},
      {"source", &read_member<&MockEntitlement::source>},
  }};
};

template <>
struct Record<MockAccount> {
  static constexpr std::string_view name = "MockAccount";
  static constexpr std::array<Field<MockAccount>, 2> fields{{
      {"display_name", &read_member<&MockAccount::display_name>},
      {"entitlements", &read_member<&MockAccount::entitlements>},
  }};
};

template <>
struct Record<MockInstalledEntry> {
  static constexpr std::string_view name = "MockInstalledEntry";
  static constexpr std::array<Field<MockInstalledEntry>, 2> fields{{
      {"product_id", &read_member<&MockInstalledEntry::product_id>},
      {"version", &read_member<&MockInstalledEntry::version>},
  }};
};

template <>
struct Record<MockInstalledFile> {
  static constexpr std::string_view name = "MockInstalledFile";
  // The array form wraps the list once more: [[]] is an empty installed list, while [] fails with
  // length 0.
  static constexpr std::array<Field<MockInstalledFile>, 1> fields{{
      {"installed", &read_member<&MockInstalledFile::installed>},
  }};
};

template <>
struct Record<MockDevice> {
  static constexpr std::string_view name = "MockDevice";
  // Positions show up in error pointers: a bad status is at /devices/0/status in object form and
  // at /devices/0/4 in array form.
  static constexpr std::array<Field<MockDevice>, 7> fields{{
      {"device_id", &read_member<&MockDevice::device_id>},
      {"label", &read_member<&MockDevice::label>},
      {"platform", &read_member<&MockDevice::platform>},
      {"protection", &read_member<&MockDevice::protection>},
      {"status", &read_member<&MockDevice::status>},
      {"enrolled_at", &read_member<&MockDevice::enrolled_at>},
      {"last_seen_at", &read_member<&MockDevice::last_seen_at>},
  }};
};

template <>
struct Record<MockDevicesFile> {
  static constexpr std::string_view name = "MockDevicesFile";
  static constexpr std::array<Field<MockDevicesFile>, 1> fields{{
      {"devices", &read_member<&MockDevicesFile::devices>},
  }};
};

template <>
struct Record<MockAuditEntry> {
  static constexpr std::string_view name = "MockAuditEntry";
  static constexpr std::array<Field<MockAuditEntry>, 5> fields{{
      {"at", &read_member<&MockAuditEntry::at>},
      {"device_id", &read_member<&MockAuditEntry::device_id>},
      {"action", &read_member<&MockAuditEntry::action>},
      {"resource", &read_member<&MockAuditEntry::resource>},
      {"result", &read_member<&MockAuditEntry::result>},
  }};
};

template <>
struct Record<MockAuditFile> {
  static constexpr std::string_view name = "MockAuditFile";
  static constexpr std::array<Field<MockAuditFile>, 1> fields{{
      {"entries", &read_member<&MockAuditFile::entries>},
  }};
};

}  // namespace strict

namespace {

// One whole document, white space after it allowed and a key given twice
// refused.
template <class R>
std::expected<R, MockRecordError> read_whole_document(std::string_view text) {
  // A repeated key already fails here, before any record rule is applied, and is reported as
  // InvalidJson with an empty pointer.
  auto document = core::read_json_strict(text);
  if (!document)
    return std::unexpected(
        MockRecordError::invalid_json(core::describe_json_error(document.error())));
  auto record = strict::read_record<R>(*document);
  if (!record) {
    return std::unexpected(MockRecordError::invalid_record(std::move(record.error().message),
                                                           std::move(record.error().pointer)));
  }
  // The two expected types differ in their error, so the record is moved out and wrapped anew.
  return std::move(*record);
}

}  // namespace

std::string describe_mock_record_error(const MockRecordError& error) {
  // Parse failures and faults of the top value have no pointer: the text 5 gives "invalid type:
  // integer `5`, expected struct MockAccount" with no " at ".
  if (error.pointer.empty()) return error.message;
  return error.message + " at " + error.pointer;
}

std::expected<MockAccount, MockRecordError> read_mock_account(std::string_view text) {
  return read_whole_document<MockAccount>(text);
}

std::expected<MockInstalledFile, MockRecordError> read_mock_installed_file(std::string_view text) {
  return read_whole_document<MockInstalledFile>(text);
}

std::expected<MockDevicesFile, MockRecordError> read_mock_devices_file(std::string_view text) {
  return read_whole_document<MockDevicesFile>(text);
}

std::expected<MockAuditFile, MockRecordError> read_mock_audit_file(std::string_view text) {
  return read_whole_document<MockAuditFile>(text);
}

}  // namespace harventa::backend
