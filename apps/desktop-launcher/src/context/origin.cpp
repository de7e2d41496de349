/*
 * Reduces addresses to comparable origins and builds the app's own. Scheme and host are folded to
 * lower case, so two origins can be compared field by field.
 */
#include "context/origin.hpp"

#include <glib.h>

#include <memory>

namespace harventa::app {
namespace {

std::string lower(const char* text) {
  std::unique_ptr<char, decltype(&g_free)> folded(g_ascii_strdown(text, -1), g_free);
  return folded.get();
}

}  // namespace

std::optional<Origin> parse_origin(std::string_view uri) {
  const std::string text(uri);
  // The app's scheme has no default port known to GLib, so without a port it stays -1, as in
  // app_origin.
  std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
      g_uri_parse(text.c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr), g_uri_unref);
  if (!parsed) return std::nullopt;
  const char* host = g_uri_get_host(parsed.get());
  if (host == nullptr || *host == '\0' || g_uri_get_userinfo(parsed.get()) != nullptr) {
    return std::nullopt;
  }
  return Origin{lower(g_uri_get_scheme(parsed.get())), lower(host), g_uri_get_port(parsed.get())};
}

Origin app_origin() { return {std::string(kAppScheme), std::string(kAppHost), -1}; }

std::string app_url(std::string_view path) {
  return std::string(kAppScheme) + "://" + std::string(kAppHost) + std::string(path);
}

}  // namespace harventa::app
