#include <gtest/gtest.h>

#include <thread>

#include "harventa/backend/demo_config.hpp"
#include "harventa/core/hash.hpp"
#include "testing/backend_doubles.hpp"
#include "testing/backend_fixture.hpp"
#include "testing/package_fixture.hpp"

// The backend over the real package downloads: what it keeps of their installs.
namespace harventa::backend {
namespace {

using harventa::test_support::read_text_file;

class PackageInstallsTest : public test_support::PackageDownloadsFixture {
 protected:
  PackageInstallsTest() { offer(kProduct, package); }

  // The launcher on a catalog whose one product is the package, signed in
  // with the demo account, which owns it.
  std::unique_ptr<LauncherBackend> launcher() {
    core::ReleaseManifest release = test_support::release(kProduct, "1.0.0");
    release.artifacts[0].format = core::PackageFormat::exe;
    release.artifacts[0].size_bytes = package.size();
    release.artifacts[0].sha256 = core::sha256_bytes(package);
    DemoConfig config = build_demo_config(test_support::windows_x64(), "/data/downloads",
                                          std::make_unique<test_support::ManualClock>());
    config.catalog = test_support::live_catalog({test_support::product(kProduct)}, {release});
    config.package_downloads = config_with(std::make_shared<core::LinuxPlatform>());
    config.installs_path = installs;
    auto backend = build_demo_launcher(std::move(config));
    EXPECT_TRUE(backend->sign_in());
    return backend;
  }

  static constexpr const char* kProduct = "demo-aurora-gate";
  const std::string package = test_support::padded(installer("Aurora.vst3"), 200'000);
  const std::filesystem::path installs = temp.path() / "installs.json";
};

// The launcher may be closed before the page asks anything again.
TEST_F(PackageInstallsTest, ACompletedInstallIsSavedBeforeTheNextCommand) {
  const std::string saved = "{\n  \"demo-aurora-gate\": \"1.0.0\"\n}";
  {
    auto backend = launcher();
    ASSERT_TRUE(backend->start_download(kProduct));
    for (auto start = std::chrono::steady_clock::now();
         read_text_file(installs) != saved &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20);) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(read_text_file(installs), saved);
  }
  EXPECT_EQ(launcher()->get_product_actions(kProduct)->installed_version, "1.0.0");
}

}  // namespace
}  // namespace harventa::backend
