#include "media/media_handler.hpp"

#include <string_view>
#include <system_error>
#include <thread>

namespace harventa::app {
namespace {

constexpr std::string_view kMediaPrefix = "/media/";

UriSchemeResponse media_found_response(cloud::MediaBytes media) {
  // The address names the image's digest: what it serves never changes.
  return {.status = 200,
          .content_type = std::move(media.content_type),
          .headers = {{"x-content-type-options", "nosniff"},
                      {"cache-control", "max-age=31536000, immutable"}},
          .body = std::move(media.bytes)};
}

}  // namespace

void serve_media_request(cloud::MediaCache cache, const std::string& path,
                         UriSchemeResponder responder) {
  if (!path.starts_with(kMediaPrefix)) {
    responder.respond(not_found_response());
    return;
  }
  auto media = cloud::get_media(cache, std::string_view(path).substr(kMediaPrefix.size()));
  responder.respond(media ? media_found_response(std::move(*media)) : not_found_response());
}

// Each request reads the disk and maybe the network on a thread of its own;
// the calling thread only starts it.
void handle_media_request(AppHandle& app, UriSchemeRequest request, UriSchemeResponder responder) {
  const auto cache = app.state<cloud::MediaCache>();
  if (!cache) {
    responder.respond(not_found_response());
    return;
  }
  try {
    std::thread(serve_media_request, *cache, std::move(request.path), responder).detach();
  } catch (const std::system_error&) {
    responder.respond(not_found_response());
  }
}

}  // namespace harventa::app
