#pragma once

#include <string_view>

#include "context/app_context.hpp"
#include "hooks/uri_scheme.hpp"

namespace harventa::app {

// The answer of the app's own origin for a path: the decompressed file with
// its media type, CORS for the app origin, and on HTML the production policy
// with the recorded script digests; an empty 404 for anything else.
UriSchemeResponse serve_app_asset(const AppContext& context, std::string_view path);

// The policy an HTML page of the table is served with.
std::string page_policy(const AppContext& context, std::string_view path);

}  // namespace harventa::app
