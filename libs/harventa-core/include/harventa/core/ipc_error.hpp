#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

// The payload with which a failed command is rejected.
namespace harventa::core {

HARVENTA_NAMED_ENUM(IpcErrorCode, offline, server_unavailable, not_found, invalid_input,
                    not_signed_in, not_entitled, not_compatible, conflict, confirmation_required,
                    not_allowed, unknown_command, internal);

// One located problem inside the command's argument record.
struct Issue {
  std::string code{};     // snake_case, for example "invalid_value"
  std::string pointer{};  // JSON pointer, for example "/bandwidth_limit_kbps"
  std::optional<std::uint32_t> offset{};
  bool operator==(const Issue&) const = default;
};

struct IpcError {
  IpcErrorCode code = IpcErrorCode::internal;
  bool retryable = false;
  std::vector<Issue> issues{};
  bool operator==(const IpcError&) const = default;
};

// The usual error: no issues, retryable only for offline and server_unavailable.
IpcError ipc_error(IpcErrorCode code);

// Keys in ascending byte order: code, issues, retryable; inside each issue
// code, offset, pointer. Every key is written; an absent offset is null.
Json to_json(const IpcError& error);

// The same JSON text as write_json(to_json(...)), written without building the value.
std::string to_json_text(const IpcError& error);

}  // namespace harventa::core
