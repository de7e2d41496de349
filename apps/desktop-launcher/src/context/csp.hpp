#pragma once

#include <span>
#include <string>
#include <string_view>

namespace harventa::app {

// For the embedded front-end.
inline constexpr std::string_view kProductionPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: "
    "http://hvtmedia.localhost hvtmedia:; font-src 'self'; connect-src ipc: http://ipc.localhost; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// For the front-end served by the development server.
inline constexpr std::string_view kDevelopmentPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: http://hvtmedia.localhost hvtmedia:; font-src 'self'; "
    "connect-src 'self' ipc: http://ipc.localhost ws://127.0.0.1:1420; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The policy with `sources` appended to its script-src directive. Without one,
// a script-src directive is added that starts from the default-src sources.
std::string add_script_sources(std::string_view policy, std::span<const std::string_view> sources);

}  // namespace harventa::app
