/*
 * Decides whether a page may call a command, by turning its address into a local or remote context
 * and asking the permission authority.
 */
#include "context/capability_check.hpp"

namespace harventa::app {

CallContext call_context(std::string_view page_uri, const Origin& app) {
  const auto origin = parse_origin(page_uri);
  // An address without an origin counts as remote, so a failed parse never gains local rights.
  return origin && *origin == app ? CallContext::local : CallContext::remote;
}

std::optional<std::string> refuse_call(const PermissionAuthority& authority,
                                       std::string_view command, std::string_view window_label,
                                       std::string_view page_uri, const Origin& app) {
  if (authority.allows(command, window_label, call_context(page_uri, app))) return std::nullopt;
  return "command " + std::string(command) + " is not allowed for window " +
         std::string(window_label) + " on this page";
}

}  // namespace harventa::app
