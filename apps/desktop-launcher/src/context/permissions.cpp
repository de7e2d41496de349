/*
 * Derives the permission set and the main window's capability from kCommandNames, then resolves
 * capabilities into flat lists of grants and denials. A call passes only when a grant matches and
 * no denial does, so an unlisted command is refused by default. Since both sides build identifiers
 * with kebab, a new command name reaches them together.
 */
#include "context/permissions.hpp"

#include <fnmatch.h>

#include <algorithm>

#include "context/command_names.hpp"

namespace harventa::app {
namespace {

// For example, "get_app_info" becomes "get-app-info", used in "allow-get-app-info".
std::string kebab(std::string_view name) {
  std::string out(name);
  std::ranges::replace(out, '_', '-');
  return out;
}

}  // namespace

std::vector<Permission> app_permissions() {
  std::vector<Permission> permissions;
  for (const auto name : kCommandNames) {
    permissions.push_back({"allow-" + kebab(name), std::string(name), PermissionEffect::allow});
    permissions.push_back({"deny-" + kebab(name), std::string(name), PermissionEffect::deny});
  }
  return permissions;
}

Capability main_window_capability() {
  Capability capability{std::string(kMainWindowCapability), {"main"}, CallContext::local, {}};
  for (const auto name : kCommandNames) capability.permissions.push_back("allow-" + kebab(name));
  return capability;
}

std::string describe_permission_error(const PermissionError& error) {
  return "capability " + error.capability + " names an unknown permission: " + error.permission;
}

std::expected<PermissionAuthority, PermissionError> PermissionAuthority::resolve(
    std::span<const Permission> permissions, std::span<const Capability> capabilities) {
  PermissionAuthority authority;
  for (const auto& capability : capabilities) {
    for (const auto& id : capability.permissions) {
      // Identifiers must match exactly; the first unknown one ends the resolution and no partial
      // authority is returned.
      const auto permission = std::ranges::find(permissions, id, &Permission::identifier);
      if (permission == permissions.end()) {
        return std::unexpected(PermissionError{capability.identifier, id});
      }
      auto& grants =
          permission->effect == PermissionEffect::allow ? authority.allowed_ : authority.denied_;
      // Each permission is stored once per window pattern; a capability without windows therefore
      // grants nothing.
      for (const auto& window : capability.windows) {
        grants.push_back({permission->command, window, capability.context});
      }
    }
  }
  return authority;
}

bool PermissionAuthority::allows(std::string_view command, std::string_view window_label,
                                 CallContext context) const {
  // fnmatch needs null-terminated text, which a string_view does not promise.
  const std::string label(window_label);
  const auto matches = [&](const Grant& grant) {
    // Command and context must be equal, and only the window is a pattern: "main" matches just
    // that label, while "*" would match any.
    return grant.command == command && grant.context == context &&
           fnmatch(grant.window_pattern.c_str(), label.c_str(), 0) == 0;
  };
  // Denials are checked across all capabilities, so one denial overrides a grant from another
  // capability.
  return std::ranges::any_of(allowed_, matches) && std::ranges::none_of(denied_, matches);
}

}  // namespace harventa::app
