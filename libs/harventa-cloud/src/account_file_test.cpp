#include "harventa/cloud/account_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/fake_protector.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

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

  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  ASSERT_TRUE(write_account_file(path, protector, "{}"));
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(test_support::read_text_file(path), "PROT}{");
}

}  // namespace
}  // namespace harventa::cloud
