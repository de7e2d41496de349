#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <set>

#include "context/capability_check.hpp"
#include "context/command_names.hpp"

namespace harventa::app {
namespace {

PermissionAuthority main_authority() {
  const Capability capabilities[] = {main_window_capability()};
  return *PermissionAuthority::resolve(app_permissions(), capabilities);
}

TEST(Permissions, OneAllowAndOneDenyPerCommandInKebabCase) {
  const auto permissions = app_permissions();
  ASSERT_EQ(permissions.size(), 2 * kCommandNames.size());
  std::set<std::string> ids;
  for (const auto& permission : permissions) ids.insert(permission.identifier);
  EXPECT_EQ(ids.size(), 2 * kCommandNames.size());
  for (const char* id : {"allow-get-app-info", "deny-get-app-info", "allow-get-catalog-status",
                         "deny-refresh-catalog", "allow-open-external-link"}) {
    EXPECT_TRUE(ids.contains(id)) << id;
  }
  const auto capability = main_window_capability();
  EXPECT_EQ(capability.identifier, "main-window");
  EXPECT_EQ(capability.permissions.size(), kCommandNames.size());
}

TEST(Permissions, MainWindowMayCallExactlyTheCommands) {
  const auto authority = main_authority();
  for (const auto name : kCommandNames) {
    EXPECT_TRUE(authority.allows(name, "main", CallContext::local)) << name;
    EXPECT_FALSE(authority.allows(name, "main", CallContext::remote)) << name;
    EXPECT_FALSE(authority.allows(name, "settings", CallContext::local)) << name;
  }
  for (const char* name : {"get_everything", "Get_App_Info", "get_app_info ", "GET_APP_INFO", "",
                           "plugin:window|close", "plugin:event|listen", "get-app-info"}) {
    EXPECT_FALSE(authority.allows(name, "main", CallContext::local)) << name;
  }
  EXPECT_FALSE(authority.allows("get_app_info", "Main", CallContext::local));
  EXPECT_FALSE(authority.allows("get_app_info", "main ", CallContext::local));
}

TEST(Permissions, ADenyWinsOverItsAllow) {
  Capability capability = main_window_capability();
  capability.permissions.push_back("deny-get-home");
  const Capability capabilities[] = {capability};
  const auto authority = *PermissionAuthority::resolve(app_permissions(), capabilities);
  EXPECT_FALSE(authority.allows("get_home", "main", CallContext::local));
  EXPECT_TRUE(authority.allows("get_library", "main", CallContext::local));
}

TEST(Permissions, AnUnknownPermissionDoesNotResolve) {
  Capability capability = main_window_capability();
  capability.permissions.push_back("allow-close-window");
  const Capability capabilities[] = {capability};
  const auto authority = PermissionAuthority::resolve(app_permissions(), capabilities);
  ASSERT_FALSE(authority.has_value());
  EXPECT_NE(describe_permission_error(authority.error()).find("allow-close-window"),
            std::string::npos);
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
  const auto page = app_url("/index.html");
  EXPECT_FALSE(refuse_call(authority, "get_app_info", "main", page, app_origin()).has_value());
  for (const char* command : {"Get_App_Info", "get_app_info ", "get_everything"}) {
    const auto refusal = refuse_call(authority, command, "main", page, app_origin());
    ASSERT_TRUE(refusal.has_value()) << command;
    EXPECT_NE(refusal->find(command), std::string::npos) << *refusal;
  }
  EXPECT_TRUE(refuse_call(authority, "get_app_info", "main", "https://example.com/", app_origin()));
}

}  // namespace
}  // namespace harventa::app
