/*
 * Checks how the installation identifier is created, kept, replaced and, when storage or
 * randomness fails, limited to one run. Each case works in its own temporary folder, writes or
 * omits the stored file, and then compares the returned identifier with what the file holds
 * afterwards. A second call on the same folder stands for the next start.
 */
#include "harventa/core/installation_id.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::read_text_file;
using test_support::TempFolder;
using test_support::write_text_file;

// Narrower than the check on stored identifiers, which admits upper case: fresh ones must be lower
// case.
bool is_lower_hex_id(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

TEST(InstallationId, IsCreatedOnceAndKeptAcrossStarts) {
  TempFolder temp;
  // Neither folder exists yet, so the call has to create both levels.
  const auto data = temp.path() / "nested" / "data";
  const auto first = load_or_create_installation_id(data);
  EXPECT_TRUE(is_lower_hex_id(first)) << first;
  EXPECT_EQ(read_text_file(data / "installation-id"), first);  // no line break added
  // The parent made along the way must be as private as the data folder itself.
  for (const auto& made : {data, data.parent_path()}) {
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
  }
  EXPECT_EQ(load_or_create_installation_id(data), first);
}

TEST(InstallationId, KeepsAValidStoredIdentifierAsReadAndLeavesTheFile) {
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  const std::string lower = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string stored;
    std::string expected;
  };
  // The last case uses a no-break space, an ideographic space and a line separator, which trimming
  // by ASCII white space would miss.
  for (const Case& c : {Case{lower + "\n", lower}, Case{"  " + lower + " \r\n\t", lower},
                        Case{upper, upper}, Case{"\u00A0\u3000" + lower + "\u2028", lower}}) {
    TempFolder temp;
    write_text_file(temp.path() / "installation-id", c.stored);
    EXPECT_EQ(load_or_create_installation_id(temp.path()), c.expected) << c.stored;
    // The surrounding white space is still there, so a valid file was not rewritten in trimmed
    // form.
    EXPECT_EQ(read_text_file(temp.path() / "installation-id"), c.stored);
  }
}

TEST(InstallationId, ReplacesAnInvalidStoredIdentifier) {
  const std::string lower = "0123456789abcdef0123456789abcdef";
  // In order: 31 characters, 33, a letter beyond f, 32 bytes whose last two form one non-ASCII
  // letter, a byte that is not UTF-8, nothing at all, and a space in the middle, which trimming
  // leaves in place.
  for (const std::string& stored :
       {lower.substr(1), lower + "a", "g" + lower.substr(1), lower.substr(2) + "\xC3\xA9",
        lower + "\xFF", std::string(""), lower.substr(0, 16) + " " + lower.substr(16)}) {
    TempFolder temp;
    write_text_file(temp.path() / "installation-id", stored);
    const auto id = load_or_create_installation_id(temp.path());
    EXPECT_TRUE(is_lower_hex_id(id)) << stored;
    // The identifier must be new, not mended from the nearly valid text.
    EXPECT_NE(id, lower);
    EXPECT_EQ(read_text_file(temp.path() / "installation-id"), id);
  }
}

TEST(InstallationId, AnotherWritersTemporaryFileIsLeftAlone) {
  TempFolder temp;
  write_text_file(temp.path() / "installation-id.tmp", "another launcher's identifier");
  const auto id = load_or_create_installation_id(temp.path());
  EXPECT_EQ(read_text_file(temp.path() / "installation-id"), id);
  EXPECT_EQ(read_text_file(temp.path() / "installation-id.tmp"), "another launcher's identifier");
  // Just the identifier and the other writer's file remain, so no temporary file of this call is
  // left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);
}

TEST(InstallationId, LivesForOneRunWhenTheFolderCannotBeWritten) {
  TempFolder temp;
  // A plain file where a parent folder is needed makes creation fail even for a user whom
  // permissions would not stop.
  write_text_file(temp.path() / "not-a-folder", "x");
  const auto data = temp.path() / "not-a-folder" / "data";
  const auto first = load_or_create_installation_id(data);
  EXPECT_TRUE(is_lower_hex_id(first));
  // Nothing was stored, so the second call draws another identifier.
  EXPECT_NE(load_or_create_installation_id(data), first);
}

TEST(InstallationId, UsesTheZeroIdentifierForThisRunOnlyWhenRandomnessFails) {
  TempFolder temp;
  const auto failing = []() -> std::expected<std::string, RandomError> {
    return std::unexpected(RandomError{"getrandom", "no entropy"});
  };
  EXPECT_EQ(load_or_create_installation_id(temp.path(), failing),
            "00000000000000000000000000000000");
  // Storing the zero identifier would make later starts accept it, since it is 32 valid hex
  // digits.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "installation-id"));

  write_text_file(temp.path() / "installation-id", "broken");
  EXPECT_EQ(load_or_create_installation_id(temp.path(), failing),
            "00000000000000000000000000000000");
  // An invalid file also stays as it was until a real identifier can replace it.
  EXPECT_EQ(read_text_file(temp.path() / "installation-id"), "broken");

  // With the usual random source back, the next start replaces the broken text and keeps the
  // result.
  const auto next_start = load_or_create_installation_id(temp.path());
  EXPECT_TRUE(is_lower_hex_id(next_start));
  EXPECT_NE(next_start, "00000000000000000000000000000000");
  EXPECT_EQ(read_text_file(temp.path() / "installation-id"), next_start);
}

}  // namespace
}  // namespace harventa::core
