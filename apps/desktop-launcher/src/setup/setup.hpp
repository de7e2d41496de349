#pragma once

#include <expected>

#include "hooks/app_handle.hpp"
#include "hooks/setup_error.hpp"
#include "setup/service_addresses.hpp"

namespace harventa::app {

// Builds every long-lived object and registers the states media, customer and
// backend: the catalog of the service, the web account's store and real
// package downloads (or, without site sign-in settings, no account and the
// simulated queue).
std::expected<void, SetupError> setup_app(AppHandle& app, const ServiceAddresses& addresses);

// The demo configuration: no cloud pieces, the demo account, the embedded data
// set at its fixed instant and the simulated download queue; no media state.
std::expected<void, SetupError> setup_demo_app(AppHandle& app);

}  // namespace harventa::app
