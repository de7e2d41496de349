/*
 * Returns the service base address fixed at build time by a macro.
 */
#include "harventa/cloud/endpoints.hpp"

namespace harventa::cloud {

std::string_view production_service_base() { return HARVENTA_SERVICE_BASE; }

}  // namespace harventa::cloud
