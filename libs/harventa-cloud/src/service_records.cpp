/*
 * Reads the service's error envelope and health record from raw bytes into typed records. Both
 * readers run inside read_document, so a wrong key, type or value found at any depth ends the
 * whole read with one RecordError. Required texts are checked for exact values or form as they are
 * read, and fields are read in a fixed order, so the first bad one decides the message.
 */
#include "harventa/cloud/service_records.hpp"

#include <algorithm>
#include <cstdint>

#include "harventa/core/time.hpp"
#include "service_fields.hpp"

namespace harventa::cloud {
namespace {

// Accepts 8 to 64 ASCII letters, digits or hyphens. The ranges are spelled out, so the locale has
// no say.
bool is_request_id(std::string_view text) {
  return text.size() >= 8 && text.size() <= 64 && std::ranges::all_of(text, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-';
         });
}

Issue read_issue(const core::Json& value) {
  wire::Fields fields(value, "issue", {"code", "pointer", "offset"});
  Issue issue{fields.text("code"), fields.text("pointer"), std::nullopt};
  // An absent or null offset stays unset. The maximum makes the cast lossless: 4294967296 is
  // refused instead of becoming 0.
  if (auto offset = value.find("offset"); offset != value.end() && !offset->is_null()) {
    issue.offset = static_cast<std::uint32_t>(fields.number("offset", UINT32_MAX));
  }
  return issue;
}

ErrorDetail read_error_detail(const core::Json& value) {
  wire::Fields fields(value, "error", {"code", "message", "request_id", "issues"});
  ErrorDetail detail;
  detail.code = fields.choice<ServiceErrorCode>("code");
  detail.message = fields.text("message");
  detail.request_id = fields.text("request_id");
  wire::require(is_request_id(detail.request_id), "request_id");
  // An absent list leaves `issues` empty, but a null one is present, goes on to array() and fails
  // there as a missing key.
  if (value.contains("issues")) {
    for (const core::Json& element : fields.array("issues")) {
      detail.issues.push_back(read_issue(element));
    }
  }
  return detail;
}

// The comparison is exact, including case, so "OK" does not pass for "ok".
std::string fixed_text(const wire::Fields& fields, std::string_view key,
                       std::initializer_list<std::string_view> allowed) {
  std::string text = fields.text(key);
  if (std::ranges::find(allowed, std::string_view(text)) == allowed.end()) {
    wire::fail("unexpected " + std::string(key) + " \"" + text + "\"");
  }
  return text;
}

}  // namespace

ServiceEnvironment read_environment(const wire::Fields& fields) {
  return fields.choice<ServiceEnvironment>("environment");
}

// Only the form is checked; the text is not converted or normalized.
std::string read_timestamp(const wire::Fields& fields, std::string_view key) {
  std::string text = fields.text(key);
  wire::require(core::is_rfc3339_utc_text(text), "timestamp");
  return text;
}

std::expected<ErrorBody, RecordError> read_error_body(std::string_view bytes) {
  return wire::read_document(bytes, [](const core::Json& value) {
    wire::Fields fields(value, "error envelope", {"error"});
    return ErrorBody{read_error_detail(fields.value("error"))};
  });
}

std::expected<Health, RecordError> read_health(std::string_view bytes) {
  return wire::read_document(bytes, [](const core::Json& value) {
    wire::Fields fields(value, "health",
                        {"status", "service", "api_version", "environment", "admin_api", "time"});
    Health health;
    health.status = fixed_text(fields, "status", {"ok"});
    health.service = fixed_text(fields, "service", {"harventa-desktop-api"});
    health.api_version = fixed_text(fields, "api_version", {"v1"});
    health.environment = read_environment(fields);
    health.admin_api = fixed_text(fields, "admin_api", {"enabled", "disabled"});
    health.time = read_timestamp(fields, "time");
    return health;
  });
}

}  // namespace harventa::cloud
