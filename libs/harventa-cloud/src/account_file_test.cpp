/*
 * Checks the account file on a real temporary folder with a fake protector: its permissions after
 * writing, and the kind and text of each read failure. The failure cases form a table in which
 * every entry prepares the path or the protector before the same read is made.
 */
#include "harventa/cloud/account_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "harventa/cloud/testing/fake_protector.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

// The mask drops the file type bits, so a regular file with mode 0100600 gives 0600.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(AccountFile, OnlyTheOwnerMayReadItNewOrWrittenOverAnOpenOne) {
  const test_support::TempFolder folder;
  const test_support::FakeProtector protector;
  const auto path = folder.path() / "account.bin";

  ASSERT_TRUE(write_account_file(path, protector, "{}"));
  EXPECT_EQ(mode_of(path), 0600u);

  // Opens the file up to 0644. Writing over it must bring back 0600 and not inherit the wider
  // mode.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  ASSERT_TRUE(write_account_file(path, protector, "{}"));
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(test_support::read_text_file(path), "PROT}{");
}

// Only a file that may read later is kept: the account store deletes the others.
TEST(AccountFile, TellsAFileThatMayReadLaterFromOneThatNeverWill) {
  const test_support::TempFolder folder;
  const auto path = folder.path() / "account.bin";
  // prepare sets up the failure; expected compares both the kind and the text of the error.
  struct Case {
    const char* name;
    std::function<void(test_support::FakeProtector&)> prepare;
    AccountFileError expected;
  };
  // The oversized file has 65537 bytes, one more than the limit.
  const Case cases[] = {
      {"missing", [](auto&) {}, AccountFileError::unusable("No such file or directory")},
      {"too large",
       [&](auto&) { test_support::write_text_file(path, std::string(64 * 1024 + 1, 'x')); },
       AccountFileError::unusable("File too large")},
      {"foreign", [&](auto&) { test_support::write_text_file(path, "protected for someone else"); },
       AccountFileError::unusable("dpapi failed: foreign data")},
      {"not a record",
       [&](auto& protector) { ASSERT_TRUE(write_account_file(path, protector, "[]")); },
       AccountFileError::unusable(describe_record_error(read_stored("[]").error()))},
      {"keyring locked",
       [&](auto& protector) {
         // Written before the protector is switched off, so the file itself is good and the lock
         // alone causes the failure.
         ASSERT_TRUE(write_account_file(path, protector, "{}"));
         protector.not_available = true;
       },
       AccountFileError::not_readable_now("secret service failed: the keyring is locked")},
      {"unreadable now", [&](auto&) { std::filesystem::create_directory(path); },
       AccountFileError::not_readable_now("Is a directory")},
  };
  for (const Case& c : cases) {
    // The path and the protector start fresh in each round, so no file, directory or not_available
    // flag carries over.
    std::filesystem::remove_all(path);
    test_support::FakeProtector protector;
    c.prepare(protector);
    const auto read = read_account_file(path, protector);
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace harventa::cloud
