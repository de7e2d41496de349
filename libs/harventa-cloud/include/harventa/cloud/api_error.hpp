#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "harventa/cloud/service_records.hpp"

namespace harventa::cloud {

// Why a request to the service gave no usable answer.
struct ApiError {
  enum class Kind { Network, Http, InvalidAnswer };
  Kind kind;
  std::string text;                   // Network, InvalidAnswer
  std::uint16_t status = 0;           // Http
  std::optional<ErrorDetail> detail;  // Http, when the body held an envelope

  static ApiError network(std::string text) { return {Kind::Network, std::move(text), 0, {}}; }
  static ApiError http(std::uint16_t status, std::optional<ErrorDetail> detail = std::nullopt) {
    return {Kind::Http, {}, status, std::move(detail)};
  }
  static ApiError invalid_answer(std::string text) {
    return {Kind::InvalidAnswer, std::move(text), 0, {}};
  }

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

std::string describe_api_error(const ApiError& error);

}  // namespace harventa::cloud
