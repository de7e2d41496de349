/*
 * Calls serve_media_request directly and handle_media_request through an app handle, and checks
 * the status, headers, body and answering thread that reach the responder. The fixture writes one
 * image into a temporary cache folder under its digest name and registers the cache as the app's
 * media state. The last test adds a cache backed by a scripted local service, to show that a slow
 * fetch and a stored image do not wait for each other.
 */
#include "media/media_handler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/testing/files.hpp"
#include "testing/call_answer.hpp"

namespace harventa::app {
namespace {

using namespace std::chrono_literals;

// Builds a reference as the 64 lowercase hex digits of the SHA-256, a dot and the extension, so a
// different image gets a different name.
std::string reference_of(std::string_view bytes, std::string_view extension) {
  return core::hex_lower(core::sha256_bytes(bytes)) + "." + std::string(extension);
}

class MediaHandler : public testing::Test {
 protected:
  // The members below are initialised in declaration order before this body runs: folder has to
  // precede cache, and image has to precede stored, which hashes it.
  MediaHandler() {
    test_support::write_text_file(cache.folder / stored, image);
    app.manage(std::make_shared<cloud::MediaCache>(cache));
  }

  // Runs on the calling thread, without the thread that handle_media_request would start.
  UriSchemeResponse serve(const std::string& path) {
    SchemeAnswer answer;
    serve_media_request(cache, path, answer.responder());
    return answer.wait();
  }

  test_support::TempFolder folder;
  // No API client is given, so only images in the folder can be found.
  cloud::MediaCache cache = cloud::new_media_cache(folder.path(), std::nullopt);
  std::string image = "\x89PNG an image";
  std::string stored = reference_of(image, "png");
  AppContext context = build_app_context();
  TaskRuntime runtime;
  AppHandle app{context, runtime, folder.path()};
};

TEST_F(MediaHandler, AStoredImageIsServedWithItsTypeAndAYearOfCaching) {
  const UriSchemeResponse found = serve("/media/" + stored);
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.content_type, "image/png");
  const decltype(found.headers) headers = {{"x-content-type-options", "nosniff"},
                                           {"cache-control", "max-age=31536000, immutable"}};
  EXPECT_EQ(found.headers, headers);
  EXPECT_EQ(found.body, image);
}

TEST_F(MediaHandler, EverythingElseIsAnEmptyNotFound) {
  std::string upper = stored;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Puts the extension back in lower case, so the case of the digest is the only difference from
  // the stored name.
  upper.replace(upper.size() - 3, 3, "png");
  const std::string digest = stored.substr(0, 64);
  // "/", "/media" and the two prefixes in other case fail the prefix check before the cache is
  // asked. The others reach the cache as references, from the empty one left by "/media/" to a
  // well-formed digest that is not stored.
  for (const std::string& path :
       {std::string("/"), std::string("/media"), std::string("/media/"), "/MEDIA/" + stored,
        "/Media/" + stored, "/media/" + upper, "/media/" + digest + ".jpeg",
        "/media/" + digest + ".gif", "/media/%3" + stored.substr(1), "/media/../" + stored,
        "/media/" + reference_of("not stored", "png")}) {
    const UriSchemeResponse answer = serve(path);
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_TRUE(answer.content_type.empty() && answer.headers.empty() && answer.body.empty())
        << path;
  }
}

TEST_F(MediaHandler, AnswersOnAThreadOfItsOwnAndIgnoresTheQuery) {
  SchemeAnswer answer;
  // The query stands only in the full address. The handler reads the path alone, so ?w=64 changes
  // nothing.
  handle_media_request(app, {"hvtmedia://localhost/media/" + stored + "?w=64", "/media/" + stored},
                       answer.responder());
  EXPECT_EQ(answer.wait().status, 200);
  EXPECT_NE(answer.thread(), std::this_thread::get_id());
}

TEST_F(MediaHandler, WithoutTheMediaStateEveryRequestIsNotFoundAtOnce) {
  // A second handle without a manage call, so the state lookup finds no cache and no thread is
  // started.
  AppHandle bare{context, runtime, folder.path()};
  SchemeAnswer answer;
  handle_media_request(bare, {"hvtmedia://localhost/media/" + stored, "/media/" + stored},
                       answer.responder());
  ASSERT_TRUE(answer.answered()) << "answered before the handler returned";
  EXPECT_EQ(answer.wait().status, 404);
  EXPECT_EQ(answer.thread(), std::this_thread::get_id());
}

TEST_F(MediaHandler, ASlowFetchDoesNotHoldBackAStoredImage) {
  cloud::test_support::TestService service;
  cloud::test_support::CloudRoutes routes(service);
  const std::string remote = "\x89PNG from the service";
  const std::string fetched = reference_of(remote, "png");
  routes.put_media(fetched, remote);
  cloud::test_support::TestResponse slow;
  slow.status = 200;
  slow.headers = {{"content-type", "image/png"}};
  slow.body = remote;
  // Holds the response back for half a second, which leaves time for the stored image to be
  // answered first.
  slow.fault.head_delay = 500ms;
  service.script("/v1/media/" + fetched, slow);
  AppHandle online{context, runtime, folder.path()};
  // Shares the fixture's folder, so the stored image comes from disk while the other reference has
  // to be fetched from the service.
  online.manage(std::make_shared<cloud::MediaCache>(
      cloud::new_media_cache(folder.path(), cloud::new_api_client(service.base_url()).value())));

  SchemeAnswer slow_answer;
  SchemeAnswer quick_answer;
  // The slow request goes first: if requests were served one after another, the quick answer would
  // have to wait behind it.
  handle_media_request(online, {"", "/media/" + fetched}, slow_answer.responder());
  handle_media_request(online, {"", "/media/" + stored}, quick_answer.responder());
  EXPECT_EQ(quick_answer.wait().status, 200);
  // Checked as soon as the quick answer is in, while the service still holds back the other one.
  EXPECT_FALSE(slow_answer.answered());
  const UriSchemeResponse late = slow_answer.wait();
  EXPECT_EQ(late.status, 200);
  EXPECT_EQ(late.body, remote);
}

}  // namespace
}  // namespace harventa::app
