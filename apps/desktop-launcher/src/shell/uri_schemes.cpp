/*
 * Answers the page's requests for the app's own scheme and for the builder's schemes. App assets
 * are served directly within WebKit's callback, while a builder's handler gets a responder it may
 * call later from another thread. Both paths end in finish, which turns the answer into a WebKit
 * response. register_uri_schemes needs shell.web_context to exist already.
 */
#include <libsoup/soup.h>

#include "shell/asset_response.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

void finish(WebKitURISchemeRequest* request, const UriSchemeResponse& answer) {
  // Copies the body, so `answer` may go as soon as finish returns.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  if (!answer.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // Takes ownership of `headers`, which is why they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  const Shell& shell = *static_cast<const Shell*>(data);
  const auto origin = parse_origin(webkit_uri_scheme_request_get_uri(request));
  // A request under the app's scheme but with another origin gets the not-found answer, whatever
  // its path.
  if (!origin || *origin != app_origin()) {
    finish(request, not_found_response());
    return;
  }
  finish(request, serve_app_asset(shell.context, webkit_uri_scheme_request_get_path(request)));
}

// One is made for each builder scheme and kept until the process ends, like the Shell it points
// to.
struct SchemeRoute {
  Shell* shell;
  UriSchemeHandler handler;
};

// Answers arrive from any thread; WebKit takes them on the main loop.
void serve_custom_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto& route = *static_cast<SchemeRoute*>(data);
  // The answer may come after this callback has returned, so the request is kept alive until
  // finish has run on the main loop.
  g_object_ref(request);
  UriSchemeResponder responder([request](UriSchemeResponse response) {
    run_on_main_loop([request, response = std::move(response)] {
      finish(request, response);
      g_object_unref(request);
    });
  });
  route.handler(
      route.shell->app,
      {webkit_uri_scheme_request_get_uri(request), webkit_uri_scheme_request_get_path(request)},
      std::move(responder));
}

void register_scheme(Shell& shell, const std::string& scheme, WebKitURISchemeRequestCallback serve,
                     gpointer data) {
  webkit_web_context_register_uri_scheme(shell.web_context, scheme.c_str(), serve, data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
  // Secure keeps a secure page from treating these loads as mixed content; CORS-enabled lets
  // cross-origin requests reach the scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace

void register_uri_schemes(Shell& shell) {
  register_scheme(shell, std::string(kAppScheme), serve_app_scheme, &shell);
  for (auto& [scheme, handler] : shell.builder.uri_schemes) {
    register_scheme(shell, scheme, serve_custom_scheme, new SchemeRoute{&shell, handler});
  }
}

}  // namespace harventa::app
