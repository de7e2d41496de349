#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harventa::app {

enum class PermissionEffect { allow, deny };

// "allow-" or "deny-" and the command's name in kebab-case.
struct Permission {
  std::string identifier;
  std::string command;
  PermissionEffect effect;
};

// Where the calling page comes from: the app's own origin or anything else.
enum class CallContext { local, remote };

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // window label patterns
  CallContext context;
  std::vector<std::string> permissions;
};

inline constexpr std::string_view kMainWindowCapability = "main-window";

// One allow and one deny permission for each command.
std::vector<Permission> app_permissions();
// `main-window`: the allow permission of every command for the window `main`, local
// pages only.
Capability main_window_capability();

// A capability names a permission that the set does not hold.
struct PermissionError {
  std::string capability;
  std::string permission;

  friend bool operator==(const PermissionError&, const PermissionError&) = default;
};

// "capability <capability> names an unknown permission: <permission>"
std::string describe_permission_error(const PermissionError& error);

// The capabilities resolved against the permission set; checked before every
// command call reaches the dispatcher.
class PermissionAuthority {
 public:
  // Fails when a capability names a permission that the set does not hold.
  static std::expected<PermissionAuthority, PermissionError> resolve(
      std::span<const Permission> permissions, std::span<const Capability> capabilities);

  // True when a grant for the command matches the window and the context and
  // no denial does.
  bool allows(std::string_view command, std::string_view window_label, CallContext context) const;

 private:
  struct Grant {
    std::string command;
    std::string window_pattern;
    CallContext context;
  };
  std::vector<Grant> allowed_;
  std::vector<Grant> denied_;
};

}  // namespace harventa::app
