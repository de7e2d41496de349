/*
 * Checks the four demo document readers from text to struct and from bad text to the exact error
 * message. The first test feeds object and array forms and compares the resulting members. The
 * second runs tables of bad texts through the account and device readers, then checks an unknown
 * audit action and texts that fail before record reading. Expected messages include the JSON
 * pointer, so they also pin the order in which the strict reader applies its rules.
 */
#include "demo/mock_records.hpp"

#include <gtest/gtest.h>

namespace harventa::backend {
namespace {

using core::EntitlementSource;
using core::EntitlementState;

TEST(MockRecords, ReadObjectsAndArraysOfValues) {
  // One entitlement comes as an object and the other as an array of values, so both branches of
  // the record reader run within one list. The two spaces after the closing brace check that
  // trailing white space is accepted.
  auto account = read_mock_account(R"({
    "display_name": "Utente demo",
    "entitlements": [
      {"product_id": "demo-a", "status": "not_owned", "source": "bundle"},
      ["demo-b", "revoked", "test_device"]
    ]
  }  )");
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // successful read. ASSERT also leaves the test before the value is dereferenced.
  ASSERT_TRUE(account) << describe_mock_record_error(account.error());
  EXPECT_EQ(account->display_name, "Utente demo");
  EXPECT_EQ(account->entitlements,
            (std::vector<MockEntitlement>{
                {"demo-a", EntitlementState::not_owned, EntitlementSource::bundle},
                {"demo-b", EntitlementState::revoked, EntitlementSource::test_device}}));

  // Versions and instants are taken as text.
  auto installed = read_mock_installed_file(R"({"installed":[["demo-a","no version"]]})");
  ASSERT_TRUE(installed) << describe_mock_record_error(installed.error());
  EXPECT_EQ(installed->installed, (std::vector<MockInstalledEntry>{{"demo-a", "no version"}}));
  // An empty list is valid, though the key itself must be present.
  EXPECT_TRUE(read_mock_installed_file(R"({"installed":[]})"));

  auto audit = read_mock_audit_file(R"({"entries":[
    {"at":"2026-10-15T09:00:00Z","device_id":"d","action":"device_revoked","resource":"r","result":"success"},
    {"at":"yesterday","device_id":"d","action":"auth_failed","resource":"r","result":"failure"}]})");
  ASSERT_TRUE(audit) << describe_mock_record_error(audit.error());
  ASSERT_EQ(audit->entries.size(), 2u);
  EXPECT_EQ(audit->entries[0].action, AuditAction::device_revoked);
  EXPECT_EQ(audit->entries[1].at, "yesterday");
  EXPECT_EQ(audit->entries[1].result, AuditResult::failure);

  auto devices =
      read_mock_devices_file(R"({"devices":[["d","Mac","macos","hardware","revoked","a","b"]]})");
  ASSERT_TRUE(devices) << describe_mock_record_error(devices.error());
  // Array values land by position: the third is the platform and the fifth the status, so "macos"
  // and "revoked" must reach those members.
  EXPECT_EQ(devices->devices[0],
            (MockDevice{"d", "Mac", core::Os::macos, DeviceProtection::hardware,
                        DeviceStatus::revoked, "a", "b"}));
}

TEST(MockRecords, RefuseWhatTheRecordDoesNotDefine) {
  // Holds six of the seven device keys, leaving out `last_seen_at`, and ends without a comma or
  // brace. A case can close the object at once to get the missing field, or append more keys
  // first.
  const std::string device =
      R"("device_id":"d","label":"l","platform":"windows","protection":"software",)"
      R"("status":"active","enrolled_at":"a")";
  struct Case {
    std::string text;
    std::string error;
  };
  // Names are matched with case, so "Active" is as unknown as "refunded". Arrays that are too
  // short and too long give different messages, and the last two cases have no pointer because the
  // document itself has the wrong type.
  const Case accounts[] = {
      {R"({"display_name":"x","entitlements":[{"product_id":"a","status":"active","source":"purchase","extra":1}]})",
       "unknown field `extra`, expected one of `product_id`, `status`, `source` at "
       "/entitlements/0"},
      {R"({"display_name":"x","entitlements":[{"product_id":"a","status":"active"}]})",
       "missing field `source` at /entitlements/0"},
      {R"({"display_name":"x","entitlements":[{"product_id":"a","status":"Active","source":"purchase"}]})",
       "unknown variant `Active`, expected one of `signed_out`, `not_owned`, `active`, `revoked`, "
       "`pending_verification`, `account_unavailable` at /entitlements/0/status"},
      {R"({"display_name":"x","entitlements":[{"product_id":"a","status":"refunded","source":"purchase"}]})",
       "unknown variant `refunded`, expected one of `signed_out`, `not_owned`, `active`, "
       "`revoked`, `pending_verification`, `account_unavailable` at /entitlements/0/status"},
      {R"({"display_name":"x","entitlements":[["a","active"]]})",
       "invalid length 2, expected struct MockEntitlement with 3 elements at /entitlements/0"},
      {R"({"display_name":"x","entitlements":[["a","active","purchase",1]]})",
       "invalid length 4, expected fewer elements in array at /entitlements/0"},
      {R"({"display_name":7,"entitlements":[]})",
       "invalid type: integer `7`, expected a string at /display_name"},
      {R"(5)", "invalid type: integer `5`, expected struct MockAccount"},
      {R"("x")", "invalid type: string \"x\", expected struct MockAccount"},
  };
  for (const Case& c : accounts) {
    auto read = read_mock_account(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(describe_mock_record_error(read.error()), c.error) << c.text;
  }

  // Here the pointers end in an index for array input, such as /devices/0/2 for the platform. An
  // enumeration of two names is worded with "or" instead of "one of".
  const Case devices[] = {
      {"{\"devices\":[{" + device + "}]}", "missing field `last_seen_at` at /devices/0"},
      {"{\"devices\":[{" + device + R"(,"last_seen_at":"b","os":"x"}]})",
       "unknown field `os`, expected one of `device_id`, `label`, `platform`, `protection`, "
       "`status`, `enrolled_at`, `last_seen_at` at /devices/0"},
      {R"({"devices":[["d","l","linux","software","active","a","b"]]})",
       "unknown variant `linux`, expected `windows` or `macos` at /devices/0/2"},
      {R"({"devices":[["d","l","windows","software","lost","a","b"]]})",
       "unknown variant `lost`, expected `active` or `revoked` at /devices/0/4"},
      {R"({"devices":{}})", "invalid type: map, expected a sequence at /devices"},
  };
  for (const Case& c : devices) {
    auto read = read_mock_devices_file(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(describe_mock_record_error(read.error()), c.error) << c.text;
  }

  auto audit = read_mock_audit_file(
      R"({"entries":[{"at":"a","device_id":"d","action":"release_deleted","resource":"r","result":"success"}]})");
  ASSERT_FALSE(audit);
  const std::string audit_error = describe_mock_record_error(audit.error());
  // Only the start and the end of the message are compared, which leaves the long list of action
  // names between them out of the test. The end still pins the last name and the pointer.
  EXPECT_TRUE(
      audit_error.starts_with("unknown variant `release_deleted`, expected one of "
                              "`product_created`, `product_updated`"))
      << audit_error;
  EXPECT_TRUE(audit_error.ends_with("`auth_failed` at /entries/0/action")) << audit_error;

  // The document is one value: no second one, no key given twice.
  for (std::string_view text :
       {R"({"installed":[]} x)", R"({"installed":[],"installed":[]})",
        R"({"installed":[{"product_id":"a","version":"1.0.0","version":"2.0.0"}]})"}) {
    auto read = read_mock_installed_file(text);
    ASSERT_FALSE(read) << text;
    // The kind shows which stage refused the text. In the third text the inner object has just the
    // two known keys, so it is the repeated `version` that has to be caught while parsing.
    EXPECT_EQ(read.error().kind, MockRecordError::Kind::InvalidJson) << text;
  }
}

}  // namespace
}  // namespace harventa::backend
