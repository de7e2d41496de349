#pragma once

#include <expected>
#include <string_view>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

// Opens an address in the user's browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual std::expected<void, PlatformError> open_url(std::string_view url) const = 0;
};

}  // namespace harventa::core
