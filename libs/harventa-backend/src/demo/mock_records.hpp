#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harventa/core/account_records.hpp"
#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/enum_names.hpp"

// The demo world's account, installed list, enrolled devices and audit log.
// Each document is read strictly: an object with exactly the record's keys
// (or an array of its values in key order), every key required, enumeration
// names matched exactly, nothing but white space after the document. Texts
// are taken as they are; versions and instants are not judged here.
namespace harventa::backend {

struct MockEntitlement {
  std::string product_id;
  core::EntitlementState status = core::EntitlementState::not_owned;
  core::EntitlementSource source = core::EntitlementSource::purchase;
  bool operator==(const MockEntitlement&) const = default;
};

struct MockAccount {
  std::string display_name;
  std::vector<MockEntitlement> entitlements;
  bool operator==(const MockAccount&) const = default;
};

struct MockInstalledEntry {
  std::string product_id;
  std::string version;
  bool operator==(const MockInstalledEntry&) const = default;
};

struct MockInstalledFile {
  std::vector<MockInstalledEntry> installed;
  bool operator==(const MockInstalledFile&) const = default;
};

HARVENTA_NAMED_ENUM(DeviceProtection, hardware, software);
HARVENTA_NAMED_ENUM(DeviceStatus, active, revoked);

struct MockDevice {
  std::string device_id;
  std::string label;
  core::Os platform = core::Os::windows;
  DeviceProtection protection = DeviceProtection::software;
  DeviceStatus status = DeviceStatus::active;
  std::string enrolled_at;
  std::string last_seen_at;
  bool operator==(const MockDevice&) const = default;
};

struct MockDevicesFile {
  std::vector<MockDevice> devices;
  bool operator==(const MockDevicesFile&) const = default;
};

HARVENTA_NAMED_ENUM(AuditAction, product_created, product_updated, product_published,
                    product_status_changed, release_draft_saved, release_staged, release_unstaged,
                    release_published, release_upload_completed, release_upload_failed,
                    release_rollout_changed, release_stopped, release_archived, media_uploaded,
                    announcement_saved, announcement_status_changed, launcher_release_published,
                    launcher_rollout_changed, launcher_emergency_stop, device_revoked, auth_failed);

HARVENTA_NAMED_ENUM(AuditResult, success, failure);

struct MockAuditEntry {
  std::string at;
  std::string device_id;
  AuditAction action = AuditAction::product_created;
  std::string resource;
  AuditResult result = AuditResult::success;
  bool operator==(const MockAuditEntry&) const = default;
};

struct MockAuditFile {
  std::vector<MockAuditEntry> entries;
  bool operator==(const MockAuditFile&) const = default;
};

// Why a demo record document could not be read.
struct MockRecordError {
  enum class Kind { InvalidJson, InvalidRecord };
  Kind kind;
  std::string message;  // the reader's text
  // InvalidRecord: the JSON pointer of the value that broke a rule, empty for
  // the document itself.
  std::string pointer;

  static MockRecordError invalid_json(std::string message) {
    return {Kind::InvalidJson, std::move(message), {}};
  }
  static MockRecordError invalid_record(std::string message, std::string pointer) {
    return {Kind::InvalidRecord, std::move(message), std::move(pointer)};
  }
  friend bool operator==(const MockRecordError&, const MockRecordError&) = default;
};

// The message, then " at " and the pointer when there is one.
std::string describe_mock_record_error(const MockRecordError& error);

// Each takes the document's text.
std::expected<MockAccount, MockRecordError> read_mock_account(std::string_view text);
std::expected<MockInstalledFile, MockRecordError> read_mock_installed_file(std::string_view text);
std::expected<MockDevicesFile, MockRecordError> read_mock_devices_file(std::string_view text);
std::expected<MockAuditFile, MockRecordError> read_mock_audit_file(std::string_view text);

}  // namespace harventa::backend
