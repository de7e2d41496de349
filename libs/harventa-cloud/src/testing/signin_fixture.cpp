/*
 * Sets up and clears away what a sign-in test needs: a unique temporary folder, and account stores
 * wired to the fixture's service, browser, protector and clock.
 */
#include "testing/signin_fixture.hpp"

#include <stdlib.h>

namespace harventa::cloud::test_support {

SignInFixture::SignInFixture() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "harventa-signin-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer.
  folder = ::mkdtemp(pattern.data());
}

SignInFixture::~SignInFixture() {
  // Called for its wait: the browser's visits end before the folder is removed.
  browser->last_page();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::shared_ptr<AccountStore> SignInFixture::open_store(std::vector<std::uint16_t> ports) {
  auto api = new_api_client(service.base_url());
  EXPECT_TRUE(api);
  AccountStoreOptions options;
  options.sign_in_wait = sign_in_wait;
  // Reads the clock at each call, so a test can move time under an open store.
  options.now = [this] { return clock.load(); };
  auto store = load_account_store(SiteSignInConfig{service.base_url() + "/", std::move(ports)},
                                  std::move(*api), browser, protector, folder, options);
  EXPECT_TRUE(store);
  return *store;
}

std::shared_ptr<AccountStore> SignInFixture::signed_in_store() {
  auto store = open_store();
  auto status = store->sign_in_with_browser();
  EXPECT_TRUE(status) << describe_session_error(status.error());
  return store;
}

}  // namespace harventa::cloud::test_support
