#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "harventa/cloud/account_store.hpp"
#include "harventa/cloud/testing/fake_protector.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_browser.hpp"
#include "harventa/cloud/testing/test_service.hpp"

namespace harventa::cloud::test_support {

// A test service playing site and service, a test browser, a fake protector
// and a fresh data folder.
class SignInFixture : public testing::Test {
 protected:
  SignInFixture();
  ~SignInFixture() override;

  std::shared_ptr<AccountStore> open_store(std::vector<std::uint16_t> ports = {0});
  std::shared_ptr<AccountStore> signed_in_store();
  std::filesystem::path account_file() const { return folder / "account.bin"; }
  std::size_t token_requests() const { return service.request_count("/api/desktop/v1/token"); }

  // Must stay above `site`, which is built on it and, being destroyed first, stops it before its
  // routes go.
  TestService service;
  SiteRoutes site{service};
  std::shared_ptr<TestBrowser> browser = std::make_shared<TestBrowser>();
  std::shared_ptr<FakeProtector> protector = std::make_shared<FakeProtector>();
  std::filesystem::path folder;
  std::atomic<std::uint64_t> clock{1'800'000'000};
  // Copied into the options by open_store, so a change reaches only stores opened afterwards,
  // unlike a change to `clock`.
  std::chrono::milliseconds sign_in_wait{std::chrono::seconds(10)};
};

}  // namespace harventa::cloud::test_support
