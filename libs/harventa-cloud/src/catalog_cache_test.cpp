/*
 * Exercises the cache file through real saves and loads in a temporary folder. Altered files are
 * made from one good document, so each case differs from a loadable file in a single respect. The
 * tests also check what is left on disk, since loading deletes unusable files and stale temporary
 * files but must keep those it could not read or does not own.
 */
#include "harventa/cloud/catalog_cache.hpp"

#include <gtest/gtest.h>

#include <harventa/testing/processes.hpp>

#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

using harventa::test_support::ended_process_id;
using harventa::test_support::temporary_name;
using test_support::TempFolder;

constexpr std::string_view kBase = "https://api.example.com";

Snapshot sample_snapshot() {
  auto snapshot = read_snapshot(
      R"({"schema_version":1,"environment":"local","revision":4,"generated_at":"2026-10-23T12:00:00Z",)"
      R"("products":[{"p":1}],"releases":[{"manifest":{"r":1},"rollout_percent":5}],"announcements":[]})");
  return std::move(snapshot.value());
}

TEST(CatalogCache, SavesAndLoadsForTheSameBase) {
  TempFolder folder;
  CatalogCache cache = new_catalog_cache(folder.path() / "cache");
  // Loading before the first save gives nothing and must not create the folder.
  EXPECT_FALSE(load_catalog_cache(cache, kBase).has_value());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache"));

  ASSERT_TRUE(
      save_catalog_cache(cache, kBase, sample_snapshot(), "\"t1\"", "2026-10-23T12:00:05Z"));
  EXPECT_EQ(cache.file.filename(), "catalog-snapshot-v1.json");
  auto loaded = load_catalog_cache(cache, kBase);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->snapshot.revision, 4u);
  EXPECT_EQ(loaded->saved_at, "2026-10-23T12:00:05Z");
  EXPECT_EQ(loaded->etag, "\"t1\"");

  // The second save replaces the first, so the old tag must not survive. The time "x" is accepted
  // because it is handed back as text and not parsed.
  ASSERT_TRUE(save_catalog_cache(cache, kBase, sample_snapshot(), std::nullopt, "x"));
  EXPECT_FALSE(load_catalog_cache(cache, kBase)->etag.has_value());
}

TEST(CatalogCache, UnusableFilesAreDeletedAndGiveNoCache) {
  TempFolder folder;
  CatalogCache cache = new_catalog_cache(folder.path());
  std::string good =
      write_cache_file({1, std::string(kBase), "s", std::nullopt, sample_snapshot()});
  // Changes the first occurrence only. If the text is not found, replace throws std::out_of_range,
  // so a case cannot pass with an unaltered file by mistake.
  auto replace_all = [&](std::string from, std::string to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // In order: broken JSON, another format number, an unknown field, the same base with a slash
  // added, and another host.
  const std::string unusable[] = {
      "{not json",
      replace_all(R"("format":1)", R"("format":2)"),
      replace_all(R"("format":1)", R"("format":1,"extra":true)"),
      replace_all(std::string(kBase), std::string(kBase) + "/"),
      replace_all(std::string(kBase), "https://other.example.com"),
  };
  for (const std::string& text : unusable) {
    test_support::write_text_file(cache.file, text);
    EXPECT_FALSE(load_catalog_cache(cache, kBase).has_value()) << text;
    EXPECT_FALSE(std::filesystem::exists(cache.file)) << text;
  }
  // The unaltered text loads, which shows that the changes above caused the refusals.
  test_support::write_text_file(cache.file, good);
  EXPECT_TRUE(load_catalog_cache(cache, kBase).has_value());

  std::filesystem::remove(cache.file);
  std::filesystem::create_directory(cache.file);  // opens, but every read fails
  EXPECT_FALSE(load_catalog_cache(cache, kBase).has_value());
  // Removing an empty directory would succeed, so its survival proves that loading returned before
  // the deletion.
  EXPECT_TRUE(std::filesystem::exists(cache.file));
}

TEST(CatalogCache, SizeLimitIsThirtyTwoMebibytesAndFourKibibytes) {
  TempFolder folder;
  CatalogCache cache = new_catalog_cache(folder.path());
  EXPECT_EQ(cache.size_limit, 32u * 1024 * 1024 + 4 * 1024);
  std::string good =
      write_cache_file({1, std::string(kBase), "s", std::nullopt, sample_snapshot()});
  // A small limit keeps the files short: 100 spaces reach it exactly and load, 101 exceed it by
  // one byte and the file is deleted.
  cache.size_limit = good.size() + 100;
  // White space after the document keeps it valid and sets its size exactly.
  test_support::write_text_file(cache.file,
                                good + std::string(cache.size_limit - good.size(), ' '));
  EXPECT_TRUE(load_catalog_cache(cache, kBase).has_value());
  test_support::write_text_file(cache.file,
                                good + std::string(cache.size_limit - good.size() + 1, ' '));
  EXPECT_FALSE(load_catalog_cache(cache, kBase).has_value());
  EXPECT_FALSE(std::filesystem::exists(cache.file));
}

TEST(CatalogCache, LoadingRemovesTheTemporaryFilesOfCrashedSaves) {
  TempFolder folder;
  CatalogCache cache = new_catalog_cache(folder.path());
  ASSERT_TRUE(save_catalog_cache(cache, kBase, sample_snapshot(), std::nullopt, "s"));
  const auto crashed =
      folder.path() / temporary_name("catalog-snapshot-v1.json", ended_process_id());
  // The parent process is still alive while the test runs, so its temporary file must be kept.
  const auto running = folder.path() / temporary_name("catalog-snapshot-v1.json", ::getppid());
  const auto foreign = folder.path() / "catalog-snapshot-v1.tmp";
  for (const auto& file : {crashed, running, foreign}) test_support::write_text_file(file, "{half");
  EXPECT_TRUE(load_catalog_cache(cache, kBase).has_value());
  EXPECT_FALSE(std::filesystem::exists(crashed));
  EXPECT_TRUE(std::filesystem::exists(running));  // another launcher may be saving
  EXPECT_TRUE(std::filesystem::exists(foreign));
}

}  // namespace
}  // namespace harventa::cloud
