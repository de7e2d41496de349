#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace harventa::app {

// The base addresses of the maker's service and site that set-up connects to.
struct ServiceAddresses {
  std::string service_base;
  std::string site_base;
};

// The build's addresses; in a loopback build, `loopback_port` moves both to
// that port of 127.0.0.1 (where harventa-dev-service plays both).
ServiceAddresses service_addresses(std::optional<std::uint16_t> loopback_port = std::nullopt);

}  // namespace harventa::app
