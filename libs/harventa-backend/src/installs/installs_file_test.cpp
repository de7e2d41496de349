/*
 * Checks the installs file first as plain text, parsed and encoded in memory, and then as a real
 * file in a temporary folder. The folder tests call load before keep_written or record, because
 * the entries accepted by load are what the later writes put on disk. Saved text is compared byte
 * for byte, so a change to indentation or key order fails here too.
 */
#include "installs/installs_file.hpp"

#include <gtest/gtest.h>

#include "harventa/testing/files.hpp"

namespace harventa::backend {
namespace {

using harventa::test_support::read_text_file;
using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;

// value() throws on text that is not a strict version, so a mistyped version stops the test
// instead of being compared.
core::SemanticVersion version(std::string_view text) {
  return core::parse_strict_semver(text).value();
}

TEST(InstallsFileText, ReadsOneObjectOfStrings) {
  // White space is accepted on both sides of the object, and the second "b" replaces the first,
  // giving 3.0.0.
  EXPECT_EQ(parse_installs_file(" {\"b\": \"1.0.0\", \"a\": \"2.0.1\", \"b\": \"3.0.0\"}\r\n\t"),
            (std::map<std::string, std::string>{{"a", "2.0.1"}, {"b", "3.0.0"}}));
  using Kind = InstallsFileError::Kind;
  // A leading byte order mark and an empty text both count as invalid JSON, not as an empty set of
  // installs.
  const std::pair<std::string_view, Kind> broken[] = {
      {"{} x", Kind::InvalidJson},    {"{\"a\": \"1.0.0\"", Kind::InvalidJson},
      {"", Kind::InvalidJson},        {"\xEF\xBB\xBF{\"a\": \"1.0.0\"}", Kind::InvalidJson},
      {"[\"a\"]", Kind::NotAnObject}, {"{\"a\": 1}", Kind::VersionNotText},
  };
  for (const auto& [text, kind] : broken) {
    auto read = parse_installs_file(text);
    // The assertion ends the test if parsing succeeded, since error() may not be read from a
    // result that holds a value.
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().kind, kind) << text;
  }
  EXPECT_EQ(describe_installs_file_error(parse_installs_file("[]").error()), "not a JSON object");
  EXPECT_EQ(describe_installs_file_error(parse_installs_file("{\"a\": null}").error()),
            "the version of a is not a string");
}

TEST(InstallsFileText, IsWrittenSortedAndIndented) {
  EXPECT_EQ(encode_installs_file({}), "{}");
  EXPECT_EQ(encode_installs_file({{"b", version("0.9.0-beta.2")}, {"a", version("2.0.1")}}),
            "{\n  \"a\": \"2.0.1\",\n  \"b\": \"0.9.0-beta.2\"\n}");
}

TEST(InstallsFile, LoadsStrictVersionsOnlyAndWritesWhenItsContentOrTheFileChanged) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  InstallsFile missing(path);
  EXPECT_TRUE(missing.load().empty());
  EXPECT_FALSE(std::filesystem::exists(path));

  write_text_file(path, R"({"good": "2.0.1", "short": "2.0", "pre": "0.9.0-beta.2"})");
  InstallsFile file(path);
  EXPECT_EQ(file.load(),
            (InstalledVersions{{"good", version("2.0.1")}, {"pre", version("0.9.0-beta.2")}}));
  // Load dropped "short" because 2.0 lacks a patch number, so the content now differs from the
  // file and gets written.
  file.keep_written();
  EXPECT_EQ(read_text_file(path), "{\n  \"good\": \"2.0.1\",\n  \"pre\": \"0.9.0-beta.2\"\n}");

  file.record("good", version("2.1.0"));
  const std::string saved = "{\n  \"good\": \"2.1.0\",\n  \"pre\": \"0.9.0-beta.2\"\n}";
  EXPECT_EQ(read_text_file(path), saved);
  // This stamp is the reference for two checks: an unchanged record must leave it alone, and the
  // edit below must not alter it.
  const auto written = core::file_stamp(path);
  file.record("good", version("2.1.0"));
  file.keep_written();
  EXPECT_EQ(core::file_stamp(path), written) << "the file as written is not written again";

  // Edited in the second of the write, where file times have whole seconds.
  harventa::test_support::edit_keeping_time(path, "{\n  \"good\": \"9.9.9\"");
  EXPECT_EQ(core::file_stamp(path), written);
  // The stamp still matches, yet the edited text has to be replaced, so comparing stamps is not
  // enough to notice a change.
  file.keep_written();
  EXPECT_EQ(read_text_file(path), saved);

  std::filesystem::remove(path);
  file.keep_written();
  EXPECT_EQ(read_text_file(path), saved);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
      << "no temporary file is left behind";
}

TEST(InstallsFile, DamagedFileIsKeptAsideAndReported) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  // The object itself is complete, but the trailing word makes the whole text unreadable, so
  // "kept" is not loaded either.
  write_text_file(path, R"({"kept": "1.0.0"} trailing)");
  InstallsFile file(path);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(file.load().empty());
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(report.starts_with("[harventa] installs file not readable, kept as ")) << report;

  file.keep_written();
  // The empty result of load becomes the new file, while the damaged text survives under another
  // name.
  EXPECT_EQ(read_text_file(path), "{}");
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path() != path) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].filename().string().starts_with("installs.json.unreadable-"));
  EXPECT_EQ(read_text_file(aside[0]), R"({"kept": "1.0.0"} trailing)");
}

}  // namespace
}  // namespace harventa::backend
