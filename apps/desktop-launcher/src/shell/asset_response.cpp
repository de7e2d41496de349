/*
 * Looks a path up in the asset table and wraps the file in a response, adding a policy of its own
 * to each HTML page.
 */
#include "shell/asset_response.hpp"

#include <vector>

#include "context/csp.hpp"
#include "context/origin.hpp"
#include "shell/media_type.hpp"

namespace harventa::app {

// Digests that hold for the whole table come first, then those of this page, so a script recorded
// for one page is not allowed on another.
std::string page_policy(const AppContext& context, std::string_view path) {
  std::vector<std::string_view> digests;
  for (const auto digest : context.assets.global_script_digests()) digests.push_back(digest);
  for (const auto digest : context.assets.page_script_digests(path)) digests.push_back(digest);
  return add_script_sources(context.config.production_policy, digests);
}

UriSchemeResponse serve_app_asset(const AppContext& context, std::string_view path) {
  auto content = context.assets.get(path);
  if (!content) return not_found_response();
  UriSchemeResponse response{.status = 200,
                             .content_type = std::string(media_type_for_path(path)),
                             .headers = {{"Access-Control-Allow-Origin", app_url("")}},
                             .body = std::move(*content)};
  // The exact comparison relies on the media type carrying no charset suffix.
  if (response.content_type == "text/html") {
    response.headers.emplace_back("Content-Security-Policy", page_policy(context, path));
  }
  return response;
}

}  // namespace harventa::app
