#include "setup/service_addresses.hpp"

#include "context/build_settings.hpp"
#include "harventa/cloud/account_store.hpp"
#include "harventa/cloud/endpoints.hpp"

namespace harventa::app {

ServiceAddresses service_addresses(std::optional<std::uint16_t> loopback_port) {
  if (kLoopbackService && loopback_port) {
    std::string base = "http://127.0.0.1:" + std::to_string(*loopback_port);
    return {base, base};
  }
  return {std::string(cloud::production_service_base()),
          std::string(cloud::production_site_base())};
}

}  // namespace harventa::app
