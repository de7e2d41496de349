#include "lib/hooks.hpp"

namespace harventa::app {

// The media cache arrives with the cloud client; until then nothing is found.
void handle_media_request(AppHandle&, UriSchemeRequest, UriSchemeResponder responder) {
  responder.respond(not_found_response());
}

}  // namespace harventa::app
