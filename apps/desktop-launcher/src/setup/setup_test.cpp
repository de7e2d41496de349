/*
 * Runs both set-ups on a temporary data folder with a test service in place of the real one, then
 * checks which states were registered and what the commands answer. The commands go through
 * dispatch_command, so the expected values are the JSON texts a page would receive. The cases
 * differ in the two addresses given to setup_app, and the demo case also checks that the service
 * was left alone.
 */
#include "setup/setup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/backend_state.hpp"
#include "commands/customer_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "harventa/cloud/media_cache.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/testing/files.hpp"
#include "testing/call_answer.hpp"
#include "testing/call_payload.hpp"

namespace harventa::app {
namespace {

namespace fs = std::filesystem;

class SetUp : public testing::Test {
 protected:
  // Sends a command with an empty object as payload and waits for its answer. A rejection is
  // returned with a prefix, so a comparison with the expected JSON fails and shows the reason.
  std::string call(const std::string& command) {
    CallAnswer answer;
    InvokeCall invoke{command, payload_of("{}"), "main", answer.resolver()};
    EXPECT_TRUE(dispatch_command(app, invoke));
    const InvokeAnswer value = answer.wait();
    if (const auto* resolved = std::get_if<InvokeResolved>(&value)) return resolved->json;
    return "rejected " + std::get<InvokeRejected>(value).json;
  }

  // The order of the members matters: the routes are built on the service, and the handle on the
  // context, the runtime and the folder. Destruction runs the other way, so the handle goes first.
  cloud::test_support::TestService service;
  cloud::test_support::CloudRoutes routes{service};
  cloud::test_support::SiteRoutes site{service};
  test_support::TempFolder folder;
  AppContext context = build_app_context();
  TaskRuntime runtime;
  AppHandle app{context, runtime, folder.path()};
};

TEST_F(SetUp, WithSiteSettingsTheWebAccountAndEveryStateAreThere) {
  ASSERT_TRUE(setup_app(app, {service.base_url(), service.base_url()}));
  const auto media = app.state<cloud::MediaCache>();
  ASSERT_TRUE(media);
  EXPECT_EQ(media->folder, folder.path() / "cache" / "media");
  const auto customer = app.state<CustomerState>();
  ASSERT_TRUE(customer && customer->store && customer->browser);
  ASSERT_TRUE(app.state<BackendState>());

  // `simulated` being false tells the web account from the demo account.
  EXPECT_EQ(call("get_session"), R"({"state":"signed_out","simulated":false})");
  const std::string settings = call("get_settings");
  EXPECT_NE(settings.find(R"("download_dir":")" + (folder.path() / "downloads").string() + "\""),
            std::string::npos)
      << settings;
  // Set-up and the settings only name the downloads folder; neither creates it.
  EXPECT_FALSE(fs::exists(folder.path() / "downloads"));
  const auto identifier = test_support::read_text_file(folder.path() / "installation-id");
  ASSERT_TRUE(identifier);
  EXPECT_EQ(identifier->size(), 32u);
  EXPECT_NE(call("get_catalog_status").find(service.base_url()), std::string::npos);
}

TEST_F(SetUp, WithoutUsableSiteSettingsNobodyCanSignIn) {
  // The first address is https but carries a query, the second is http on a host that is not
  // loopback.
  for (const char* site_base :
       {"https://www.harventa.example/?next", "http://www.harventa.example"}) {
    // Each address gets its own folder and handle, so no state of the previous round can be found.
    test_support::TempFolder data;
    AppHandle fresh{context, runtime, data.path()};
    ASSERT_TRUE(setup_app(fresh, {service.base_url(), site_base})) << site_base;
    const auto customer = fresh.state<CustomerState>();
    ASSERT_TRUE(customer);
    EXPECT_FALSE(customer->store) << site_base;
    CallAnswer answer;
    InvokeCall sign_in{"sign_in", payload_of("{}"), "main", answer.resolver()};
    ASSERT_TRUE(dispatch_command(fresh, sign_in));
    EXPECT_EQ(std::get<InvokeRejected>(answer.wait()).json,
              R"({"code":"not_allowed","issues":[],"retryable":false})");
  }
}

TEST_F(SetUp, AServiceAddressThatIsNeitherHttpsNorLoopbackEndsIt) {
  const auto failed = setup_app(app, {"http://api.harventa.example", service.base_url()});
  ASSERT_FALSE(failed);
  EXPECT_EQ(describe_setup_error(failed.error()),
            "the API address must be https, or http on the loopback interface: "
            "http://api.harventa.example");
  // The client is made before anything is registered, so a refused address leaves no backend
  // behind.
  EXPECT_FALSE(app.state<BackendState>());
}

TEST_F(SetUp, TheDemoConfigurationSignsInTheDemoAccountWithoutCloudPieces) {
  ASSERT_TRUE(setup_demo_app(app));
  EXPECT_FALSE(app.state<cloud::MediaCache>());
  EXPECT_FALSE(app.state<CustomerState>()->store);
  EXPECT_EQ(call("sign_in"),
            R"({"state":"signed_in","display_name":"Utente demo","simulated":true})");
  // Even after a sign-in, the demo has sent the service nothing.
  EXPECT_EQ(service.requests().size(), 0u);
}

}  // namespace
}  // namespace harventa::app
