/*
 * Runs the media cache against a local test service and a temporary folder, following a reference
 * from its form check through disk and download to the returned bytes. References are built from a
 * SHA-256 of the content, so a test can damage either the stored file or the service's answer and
 * expect the mismatch to be noticed. Request counts tell a disk hit from a download, since the
 * returned bytes look alike. The tests share one fixture, whose cache helper opens the same folder
 * at every call.
 */
#include "harventa/cloud/media_cache.hpp"

#include <gtest/gtest.h>

#include <harventa/testing/processes.hpp>

#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/hash.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

using harventa::test_support::ended_process_id;
using harventa::test_support::temporary_name;

// The digest covers the bytes alone; the extension is appended unhashed, so one image could have a
// valid reference under several extensions.
std::string reference_of(std::string_view bytes, std::string_view extension) {
  return core::hex_lower(core::sha256_bytes(bytes)) + "." + std::string(extension);
}

class MediaCacheTest : public testing::Test {
 protected:
  // Builds a new cache and client on each call, so only the folder's content carries over from one
  // call to the next.
  MediaCache cache_with_client() {
    return new_media_cache(folder.path(), new_api_client(service.base_url()).value());
  }

  test_support::TempFolder folder;
  test_support::TestService service;
  // Built from `service`, so it must stay declared after it: members are initialized in
  // declaration order.
  test_support::CloudRoutes routes{service};
  // Starts like a JPEG while the reference below ends in "png", which lets a test tell whether the
  // content type comes from the name or the bytes.
  const std::string image = "\xff\xd8\xff jpeg bytes";
  const std::string reference = reference_of(image, "png");
};

TEST(MediaReference, AcceptsOnlyTheExactForm) {
  std::string digits(64, 'a');
  EXPECT_EQ(check_media_reference(digits + ".webp"), "image/webp");
  EXPECT_EQ(check_media_reference(digits + ".png"), "image/png");
  EXPECT_EQ(check_media_reference(digits + ".jpg"), "image/jpeg");
  // The "A" and "../" cases drop one and three digits to keep 64 characters before the extension,
  // so they fail for their characters and not for their length.
  const std::string refused[] = {digits.substr(1) + ".png",
                                 std::string("A").append(digits, 1).append(".png"),
                                 digits + ".jpeg",
                                 digits + ".gif",
                                 digits + ".png.png",
                                 digits + ".",
                                 digits,
                                 std::string("../").append(digits, 3).append(".png")};
  for (const std::string& text : refused) EXPECT_FALSE(check_media_reference(text)) << text;
}

TEST_F(MediaCacheTest, BadReferenceMakesNoRequest) {
  auto result = get_media(cache_with_client(), std::string(64, 'A') + ".png");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, MediaError::Kind::BadReference);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(MediaCacheTest, FetchesChecksStoresThenServesFromDisk) {
  routes.put_media(reference, image);
  MediaCache cache = cache_with_client();
  auto first = get_media(cache, reference);
  ASSERT_TRUE(first.has_value()) << describe_media_error(first.error());
  EXPECT_EQ(first->bytes, image);
  EXPECT_EQ(first->content_type, "image/png");  // from the name, not the bytes
  EXPECT_EQ(test_support::read_text_file(folder.path() / "media" / reference), image);

  // The count stays at 1 after two reads, which shows that the second one came from disk.
  auto second = get_media(cache, reference);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(service.request_count("/v1/media/" + reference), 1u);
}

TEST_F(MediaCacheTest, OpeningRemovesTheTemporaryFilesOfCrashedWrites) {
  // The name carries the id of a process that has ended. Opening the cache is enough to remove the
  // file; no get_media call is needed.
  const auto crashed = folder.path() / "media" / temporary_name(reference, ended_process_id());
  test_support::write_text_file(crashed, image.substr(0, 3));
  MediaCache cache = cache_with_client();
  EXPECT_FALSE(std::filesystem::exists(crashed));
  EXPECT_TRUE(std::filesystem::is_directory(cache.folder));
}

TEST_F(MediaCacheTest, DamagedOrOversizedStoredFileIsFetchedAgain) {
  routes.put_media(reference, image);
  MediaCache cache = cache_with_client();
  // The first content has the wrong hash, the second is one byte over the limit. Nothing is
  // fetched before the loop, so one download per round gives the count of 2.
  for (const std::string& stored : {image + "x", std::string(kMediaFileLimit + 1, 'q')}) {
    test_support::write_text_file(cache.folder / reference, stored);
    auto result = get_media(cache, reference);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->bytes, image);
    EXPECT_EQ(test_support::read_text_file(cache.folder / reference), image);
  }
  EXPECT_EQ(service.request_count("/v1/media/" + reference), 2u);
}

TEST_F(MediaCacheTest, WrongBytesFromTheServiceAreNeverStored) {
  routes.put_media(reference, "something else");
  auto result = get_media(cache_with_client(), reference);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, MediaError::Kind::ContentMismatch);
  // Even the folder is missing, so opening the cache does not create it and a mismatch is found
  // before anything is written.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "media"));
}

TEST_F(MediaCacheTest, WithoutClientOnlyStoredFilesAreServed) {
  MediaCache cache = new_media_cache(folder.path(), std::nullopt);
  auto missing = get_media(cache, reference);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, MediaError::Kind::Api);
  EXPECT_EQ(missing.error().api_error->text, "no API");

  // The same cache object now finds the file, so the earlier miss was not remembered.
  test_support::write_text_file(cache.folder / reference, image);
  EXPECT_EQ(get_media(cache, reference).value().bytes, image);
}

TEST_F(MediaCacheTest, ServiceRefusalAndStoreFailureAreReported) {
  auto refused = get_media(cache_with_client(), reference);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, MediaError::Kind::Api);
  EXPECT_EQ(refused.error().api_error->status, 404);

  routes.put_media(reference, image);
  // A plain file takes the folder's path. The download itself is good, yet get_media reports the
  // failed store instead of returning the bytes.
  test_support::write_text_file(folder.path() / "media", "a file where the folder should be");
  auto unstored = get_media(cache_with_client(), reference);
  ASSERT_FALSE(unstored.has_value());
  EXPECT_EQ(unstored.error().kind, MediaError::Kind::LocalFile);
}

}  // namespace
}  // namespace harventa::cloud
