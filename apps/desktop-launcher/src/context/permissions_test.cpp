/*
 * Checks the permission rules first through PermissionAuthority alone and then through the origin
 * check in front of it. The tests start from the main window's real capability, and some add one
 * permission to see a denial win or an unknown name fail. Loops over kCommandNames make new
 * commands part of the checks.
 */
#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "context/capability_check.hpp"
#include "context/command_names.hpp"

namespace harventa::app {
namespace {

PermissionAuthority main_authority() {
  const Capability capabilities[] = {main_window_capability()};
  // Dereferences without a check, so the tests that use it rely on the built-in capability
  // resolving.
  return *PermissionAuthority::resolve(app_permissions(), capabilities);
}

TEST(Permissions, MainWindowMayCallExactlyTheCommands) {
  const auto authority = main_authority();
  // For each command, changing only the context or only the window must be enough to lose the
  // right.
  for (const auto name : kCommandNames) {
    EXPECT_TRUE(authority.allows(name, "main", CallContext::local)) << name;
    EXPECT_FALSE(authority.allows(name, "main", CallContext::remote)) << name;
    EXPECT_FALSE(authority.allows(name, "settings", CallContext::local)) << name;
  }
  // Command names are matched as they are, without trimming, case folding or kebab conversion:
  // "get-app-info" belongs in a permission identifier, not in a call.
  for (const char* name : {"get_everything", "Get_App_Info", "get_app_info ", "GET_APP_INFO", "",
                           "plugin:window|close", "plugin:event|listen", "get-app-info"}) {
    EXPECT_FALSE(authority.allows(name, "main", CallContext::local)) << name;
  }
  // The window label is just as strict about case and trailing spaces.
  EXPECT_FALSE(authority.allows("get_app_info", "Main", CallContext::local));
  EXPECT_FALSE(authority.allows("get_app_info", "main ", CallContext::local));
}

// The main window's capability with one more permission.
std::expected<PermissionAuthority, PermissionError> main_window_with(const std::string& added) {
  // The added permission comes after the allow permissions, so a denial is tested against a grant
  // that is already there.
  Capability capability = main_window_capability();
  capability.permissions.push_back(added);
  const Capability capabilities[] = {capability};
  return PermissionAuthority::resolve(app_permissions(), capabilities);
}

TEST(Permissions, EachCommandsDenyWinsOverItsAllowAndOnlyThere) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"deny-get-app-info", "get_app_info"},
      {"deny-get-home", "get_home"},
      {"deny-refresh-catalog", "refresh_catalog"},
      {"deny-open-external-link", "open_external_link"},
  };
  for (const auto& [permission, denied] : cases) {
    const auto authority = main_window_with(permission);
    ASSERT_TRUE(authority.has_value()) << permission;
    for (const auto name : kCommandNames) {
      // Only the denied command may change: with "deny-get-home" added, get_home is refused and
      // the others stay allowed.
      EXPECT_EQ(authority->allows(name, "main", CallContext::local), name != denied)
          << permission << " " << name;
    }
  }
}

TEST(Permissions, APermissionOutsideTheSetDoesNotResolve) {
  // Each name misses the set in its own way: no such command, underscores kept after the prefix,
  // no command after the prefix, or no prefix.
  for (const char* unknown :
       {"allow-close-window", "deny-get_home", "allow-get_app_info", "deny-", "get-home"}) {
    const auto authority = main_window_with(unknown);
    ASSERT_FALSE(authority.has_value()) << unknown;
    EXPECT_EQ(describe_permission_error(authority.error()),
              "capability main-window names an unknown permission: " + std::string(unknown));
  }
}

TEST(CapabilityCheck, OnlyThePagesOwnOriginIsLocal) {
  const struct {
    const char* uri;
    CallContext expected;
  } cases[] = {
      {"harventa://localhost/index.html", CallContext::local},
      {"harventa://localhost", CallContext::local},
      {"HARVENTA://LocalHost/index.html", CallContext::local},
      {"harventa://localhost/index.html?x=1#top", CallContext::local},
      {"harventa://localhost:8080/index.html", CallContext::remote},
      {"harventa://localhost.example.com/index.html", CallContext::remote},
      {"harventa://localhost@example.com/", CallContext::remote},
      {"harventa://user@localhost/", CallContext::remote},
      {"harventa://example.com/harventa://localhost/", CallContext::remote},
      {"http://localhost/index.html", CallContext::remote},
      {"https://harventa.localhost/", CallContext::remote},
      {"harventa:localhost/index.html", CallContext::remote},
      {"harventa:///index.html", CallContext::remote},
      {"about:blank", CallContext::remote},
      {"", CallContext::remote},
  };
  for (const auto& c : cases) EXPECT_EQ(call_context(c.uri, app_origin()), c.expected) << c.uri;
}

TEST(CapabilityCheck, RefusesWithTheShellsTextNamingTheCommand) {
  const auto authority = main_authority();
  // The page is local and the window is right, so the refusals in the loop below come from the
  // command name alone.
  const auto page = app_url("/index.html");
  EXPECT_FALSE(refuse_call(authority, "get_app_info", "main", page, app_origin()).has_value());
  for (const char* command : {"Get_App_Info", "get_app_info ", "get_everything"}) {
    const auto refusal = refuse_call(authority, command, "main", page, app_origin());
    ASSERT_TRUE(refusal.has_value()) << command;
    // Looks for the name exactly as it was called, including the trailing space of "get_app_info
    // ".
    EXPECT_NE(refusal->find(command), std::string::npos) << *refusal;
  }
  // The same allowed command is refused once the page comes from a foreign origin.
  EXPECT_TRUE(refuse_call(authority, "get_app_info", "main", "https://example.com/", app_origin()));
}

}  // namespace
}  // namespace harventa::app
