/*
 * Defines the typed form of the service's error and health answers, and the readers that turn raw
 * bytes into them. A reader returns either a whole record or a RecordError naming the broken rule,
 * so callers never get a half-filled one.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/cloud/record_error.hpp"
#include "harventa/core/enum_names.hpp"

namespace harventa::cloud {

HARVENTA_NAMED_ENUM(ServiceErrorCode, invalid_json, invalid_input, unauthorized, forbidden,
                    not_found, method_not_allowed, conflict, precondition_failed,
                    precondition_required, payload_too_large, unsupported_media_type,
                    idempotency_mismatch, confirmation_required, rate_limited, internal,
                    service_unavailable);

// A located problem inside the service's error envelope.
struct Issue {
  std::string code;
  std::string pointer;
  // Optional so that a problem at offset 0 stays distinct from one without an offset.
  std::optional<std::uint32_t> offset;

  bool operator==(const Issue&) const = default;
};

struct ErrorDetail {
  // Value-initialised to zero, which is not an "unset" marker; only trust it after a successful
  // read.
  ServiceErrorCode code{};
  std::string message;
  std::string request_id;
  std::vector<Issue> issues;

  // Includes request_id, so the same failure reported under two request ids compares unequal.
  bool operator==(const ErrorDetail&) const = default;
};

struct ErrorBody {
  ErrorDetail error;
};

HARVENTA_NAMED_ENUM(ServiceEnvironment, local, staging, production);

struct Health {
  std::string status;
  std::string service;
  std::string api_version;
  ServiceEnvironment environment{};
  std::string admin_api;
  std::string time;  // as received
};

std::expected<ErrorBody, RecordError> read_error_body(std::string_view bytes);
std::expected<Health, RecordError> read_health(std::string_view bytes);

}  // namespace harventa::cloud
