#pragma once

#include <string>

#include "harventa/cloud/media_cache.hpp"
#include "hooks/app_handle.hpp"
#include "hooks/uri_scheme.hpp"

namespace harventa::app {

// Answers one request of the media scheme from the cache: 200 with the image,
// its content type and headers that let the view keep it for a year, for
// "/media/" and a reference the cache serves; 404 with no body for anything else.
void serve_media_request(cloud::MediaCache cache, const std::string& path,
                         UriSchemeResponder responder);

// Serves the media scheme from the registered media cache.
void handle_media_request(AppHandle& app, UriSchemeRequest request, UriSchemeResponder responder);

}  // namespace harventa::app
