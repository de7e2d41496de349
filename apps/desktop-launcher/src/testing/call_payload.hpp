#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "harventa/core/json.hpp"

namespace harventa::app {

// A call's arguments object, read from its text as the shell reads the call.
inline std::shared_ptr<const core::Json> payload_of(std::string_view text) {
  return std::make_shared<const core::Json>(core::read_json_message(text).value());
}

}  // namespace harventa::app
