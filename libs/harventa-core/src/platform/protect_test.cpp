/*
 * Checks protecting and unprotecting end to end, mostly against an in-memory key store, and the
 * sealed blob format directly. The cases cover key creation and reuse, binding to key and label,
 * malformed blobs, key store failures, the size limit and an unreachable session bus. Besides the
 * error text, they check whether a failure counts as passing or lasting, because a caller may
 * retry the one but not the other.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>
#include <string>

#include "harventa/core/platform/linux_platform.hpp"
#include "platform/secret_box.hpp"
#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

// Keeps the key in memory and fails on load or store when an error is set. The key and the counter
// are mutable because the interface's methods are const.
class FakeKeyStore final : public ProtectionKeyStore {
 public:
  mutable std::optional<ProtectionKey> key;
  std::optional<PlatformError> load_error;
  std::optional<PlatformError> store_error;
  mutable int stores = 0;

  std::expected<std::optional<ProtectionKey>, PlatformError> load() const override {
    if (load_error) return std::unexpected(*load_error);
    return key;
  }
  std::expected<void, PlatformError> store(const ProtectionKey& new_key) const override {
    // Counted before the error check, so failed attempts count as well.
    ++stores;
    if (store_error) return std::unexpected(*store_error);
    key = new_key;
    return {};
  }
};

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Protect, CreatesTheKeyOnceAndBindsBlobsToIt) {
  auto store = std::make_shared<FakeKeyStore>();
  const LinuxPlatform platform(store);
  const auto sealed = platform.protect(bytes_of("token"));
  ASSERT_TRUE(sealed.has_value()) << describe_platform_error(sealed.error());
  ASSERT_TRUE(platform.protect(bytes_of("again")).has_value());
  // The second protect call found the key stored by the first, so one store call covers both.
  EXPECT_EQ(store->stores, 1);
  // Format byte, nonce, the five bytes of "token" and the tag make 34; GCM adds no padding.
  ASSERT_EQ(sealed->size(), 1 + 12 + 5 + 16u);
  EXPECT_EQ((*sealed)[0], 1);
  EXPECT_EQ(platform.unprotect(*sealed), bytes_of("token"));

  // another user's key cannot open it
  const LinuxPlatform other(std::make_shared<FakeKeyStore>());
  // Gives the other store a key of its own; without one, unprotect would fail earlier for lack of
  // any key.
  ASSERT_TRUE(other.protect(bytes_of("x")).has_value());
  const auto foreign = other.unprotect(*sealed);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(describe_platform_error(foreign.error()),
            "unprotect failed: not protected for this user and label");
}

TEST(Protect, BindsBlobsToTheLabelWhichIsNotTheKey) {
  ProtectionKey key{};
  key.fill(7);
  const SecretBoxNonce nonce{};
  const auto data = bytes_of("secret");
  const auto sealed = seal_secret_box(key, nonce, kProtectionLabel, data);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(open_secret_box(key, kProtectionLabel, *sealed), data);
  // The label is authenticated but not stored in the blob, so opening under another label fails
  // the tag check.
  EXPECT_FALSE(open_secret_box(key, "harventa-desktop-account-v2", *sealed).has_value());

  ProtectionKey label_as_key{};
  // The label's bytes, padded with zeros, serve as the key: knowing the label alone must not open
  // anything. The label has to fit into the key array for this copy.
  std::copy(kProtectionLabel.begin(), kProtectionLabel.end(), label_as_key.begin());
  EXPECT_FALSE(open_secret_box(label_as_key, kProtectionLabel, *sealed).has_value());
}

TEST(Protect, RefusesBrokenBlobs) {
  auto store = std::make_shared<FakeKeyStore>();
  const LinuxPlatform platform(store);
  // Protecting first also puts a key into the store, so the cases below get past the key lookup to
  // the blob checks.
  auto sealed = platform.protect(bytes_of("token"));
  ASSERT_TRUE(sealed.has_value());
  auto other_format = *sealed;
  // The rest of the blob stays valid, so the format byte alone causes the refusal.
  other_format[0] = 2;
  struct Case {
    std::vector<std::uint8_t> blob;
    std::string text;
  };
  for (const Case& c : {Case{{}, "unprotect failed: data too short"},
                        Case{std::vector<std::uint8_t>(28, 1), "unprotect failed: data too short"},
                        Case{other_format, "unprotect failed: unknown format 2"}}) {
    const auto opened = platform.unprotect(c.blob);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(describe_platform_error(opened.error()), c.text);
    EXPECT_FALSE(opened.error().is_not_available_now());  // it never opens
  }
}

TEST(Protect, PassesKeyStoreFailuresOnAndNeverFallsBackToClearText) {
  const auto broken = PlatformError::not_available("secret service", "the keyring is locked");
  auto failing_load = std::make_shared<FakeKeyStore>();
  failing_load->load_error = broken;
  auto failing_store = std::make_shared<FakeKeyStore>();
  failing_store->store_error = broken;
  // The first store fails at the initial load; the second reports no key and then fails when the
  // new one is stored.
  for (const auto& store : {failing_load, failing_store}) {
    const LinuxPlatform platform(store);
    const auto sealed = platform.protect(bytes_of("token"));
    ASSERT_FALSE(sealed.has_value());
    // The store's error arrives unchanged, kind included, so a locked keyring still reads as a
    // passing failure.
    EXPECT_EQ(sealed.error(), broken);
  }
  EXPECT_FALSE(failing_store->key.has_value());
  EXPECT_EQ(LinuxPlatform(failing_load).unprotect(std::vector<std::uint8_t>(40, 1)).error(),
            broken);

  // A store that answers but holds no key is a lasting failure, unlike the locked keyring above.
  const auto no_key =
      LinuxPlatform(std::make_shared<FakeKeyStore>()).unprotect(std::vector<std::uint8_t>(40, 1));
  ASSERT_FALSE(no_key.has_value());
  EXPECT_EQ(describe_platform_error(no_key.error()),
            "unprotect failed: no protection key for this user");
  EXPECT_FALSE(no_key.error().is_not_available_now());
}

TEST(Protect, RefusesInputsBeyondFourGibibytesBeforeTouchingTheKey) {
  // address space only: the pages are never touched
  const std::size_t size = std::size_t{1} << 32;
  // 2^32 bytes is one more than the largest accepted size, 4294967295.
  void* reserved =
      mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  const std::span<const std::uint8_t> huge(static_cast<const std::uint8_t*>(reserved), size);
  auto store = std::make_shared<FakeKeyStore>();
  const LinuxPlatform platform(store);
  const auto sealed = platform.protect(huge);
  const auto opened = platform.unprotect(huge);
  // Unmapped before the assertions, since a failing ASSERT returns at once and would leave the
  // mapping behind.
  munmap(reserved, size);
  ASSERT_FALSE(sealed.has_value());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(describe_platform_error(sealed.error()), "dpapi failed: data too large");
  EXPECT_EQ(describe_platform_error(opened.error()), "dpapi failed: data too large");
  EXPECT_EQ(store->stores, 0);
}

TEST(Protect, FailsClearlyWithoutASecretService) {
  test_support::TempFolder temp;
  // Points the session bus at a path in the temporary folder where no bus listens, so the result
  // does not depend on the machine's own keyring.
  const test_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                                    "unix:path=" + (temp.path() / "no-bus").string());
  const test_support::ScopedEnv display("DISPLAY", std::nullopt);
  // Without a store argument the platform uses the real Secret Service store.
  const LinuxPlatform platform;
  const auto sealed = platform.protect(bytes_of("token"));
  ASSERT_FALSE(sealed.has_value());
  const PlatformError& failed = sealed.error();
  EXPECT_EQ(failed.kind, PlatformError::Kind::NotAvailable);
  EXPECT_EQ(failed.operation, "secret service");
  EXPECT_TRUE(failed.detail.starts_with("cannot reach the secret service: ")) << failed.detail;
  // Without a session bus a stored blob may still open later: not a failure for good.
  const auto opened = platform.unprotect(std::vector<std::uint8_t>(40, 1));
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().is_not_available_now());
}

}  // namespace
}  // namespace harventa::core
