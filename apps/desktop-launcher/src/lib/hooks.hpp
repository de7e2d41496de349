#pragma once

#include <expected>
#include <functional>
#include <string>

#include "lib/app_handle.hpp"
#include "lib/invoke.hpp"
#include "lib/service_addresses.hpp"
#include "lib/uri_scheme.hpp"

namespace harventa::app {

// Called for every command call that passed the capability check; true when
// it took charge of the call.
using InvokeHandler = std::function<bool(AppHandle&, InvokeCall&)>;
// Called for every request to a registered scheme; answers through the responder.
using UriSchemeHandler = std::function<void(AppHandle&, UriSchemeRequest, UriSchemeResponder)>;
// Called once on the main thread before any call or scheme request; an error ends the program.
using SetupHook = std::function<std::expected<void, std::string>(AppHandle&)>;

// Serves the media scheme.
void handle_media_request(AppHandle& app, UriSchemeRequest request, UriSchemeResponder responder);

// Builds every long-lived object and registers the states media, customer and
// backend: the catalog of the service, the web account's store and real
// package downloads (or, without site sign-in settings, no account and the
// simulated queue).
std::expected<void, std::string> setup_app(AppHandle& app, const ServiceAddresses& addresses);

// The demo configuration: no cloud pieces, the demo account, the embedded data
// set at its fixed instant and the simulated download queue; no media state.
std::expected<void, std::string> setup_demo_app(AppHandle& app);

}  // namespace harventa::app
