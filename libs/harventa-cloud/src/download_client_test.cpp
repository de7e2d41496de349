/*
 * Runs the download client against an in-process test service: it obtains a grant, then fetches
 * the granted file into a partial file on disk. The fixture publishes one generated package, signs
 * in and clears the request log, so that each test inspects only the traffic it caused. Tests
 * steer the service in two ways, with fault switches on a package or with a scripted answer for
 * one path, and then check the returned error, the partial file's length or content, the progress
 * counts and the headers sent. A grant has to come before a file request, because the file path
 * and the expected entity tag are both built from it.
 */
#include "harventa/cloud/download_client.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/core/hash.hpp"
#include "testing/signin_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

using test_support::SitePackage;
using test_support::TestResponse;

// The i * 131 term repeats every 256 bytes, and i / 977 shifts it slowly, so equal offsets in
// different blocks differ. Byte 0 is 0, while byte 1024 is (0 + 1) & 0xFF = 1. A resume that lands
// at a wrong offset therefore shows up when the contents are compared.
std::string package_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return bytes;
}

TestResponse answer(int status, test_support::HeaderPairs headers, std::string body) {
  TestResponse response;
  response.status = status;
  response.headers = std::move(headers);
  response.body = std::move(body);
  return response;
}

// Matches the product id that the fixture publishes; most grants here are requested with it.
const DownloadAuthorizeRequest kRequest{"comp-1", "1.0.0", core::Os::windows, core::Arch::x64};

// Members are initialized before the constructor body runs, so bytes is ready when the package is
// added. The client takes its tokens from store, which comes from the signed-in account.
class DownloadClientTest : public test_support::SignInFixture {
 protected:
  DownloadClientTest() {
    SitePackage package;
    package.product_id = "comp-1";
    package.file_name = "Comp 1.exe";
    package.bytes = bytes;
    site.add_package(package);
    store = signed_in_store();
    client = std::make_unique<DownloadClient>(attach_token_source(
        new_download_client(new_api_client(service.base_url()).value()).value(), store));
    // Drops whatever the setup sent, so that index 0 in a test is the first request of the test
    // itself.
    service.clear_requests();
  }

  // Asks for a fresh grant on every call. The error text is evaluated only when the expectation
  // fails, since a granted result has no error to describe.
  DownloadGrant grant() {
    auto granted = authorize_download(*client, kRequest);
    EXPECT_TRUE(granted) << describe_download_error(granted.error());
    return *granted;
  }

  // Never asks to stop, and appends each reported count to progress. The vector is not cleared
  // between calls, so a test that downloads twice sees both runs in it.
  std::expected<void, DownloadError> download(const DownloadGrant& g) {
    return download_with_grant(*client, g, partial, [this](std::uint64_t now) {
      progress.push_back(now);
      return true;
    });
  }

  // Authorization shares the path prefix with the file requests and has to be excluded by its
  // exact path; otherwise back() could return an authorize request instead of a transfer.
  std::vector<test_support::TestRequest> file_requests() const {
    std::vector<test_support::TestRequest> found;
    for (auto& r : service.requests()) {
      if (r.path.starts_with("/v1/downloads/") && r.path != "/v1/downloads/authorize") {
        found.push_back(r);
      }
    }
    return found;
  }

  const std::string bytes = package_bytes(1'000'000);
  std::shared_ptr<AccountStore> store;
  std::unique_ptr<DownloadClient> client;
  std::filesystem::path partial = folder / "comp-1.part";
  std::vector<std::uint64_t> progress;
};

TEST_F(DownloadClientTest, DownloadsTheWholeFileWithTheBearerToken) {
  const DownloadGrant g = grant();
  EXPECT_EQ(g.size_bytes, bytes.size());
  EXPECT_TRUE(service.requests().at(0).header("authorization")->starts_with("Bearer hva_"));
  EXPECT_EQ(service.requests().at(0).body,
            R"({"product_id":"comp-1","version":"1.0.0","os":"windows","arch":"x64"})");
  ASSERT_TRUE(download(g));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
  // A count of 0 is reported before any body byte, which gives the caller a chance to stop before
  // the first write.
  EXPECT_EQ(progress.front(), 0u);
  EXPECT_EQ(progress.back(), bytes.size());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FALSE(file_requests().at(0).header("range"));

  // The partial file now holds all 1,000,000 bytes, and the same grant is used again.
  service.clear_requests();
  ASSERT_TRUE(download(g));  // already complete: nothing is sent
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(DownloadClientTest, ResumesACutTransferWithARangeTiedToTheEntityTag) {
  // The connection drops after 300,000 of 1,000,000 bytes. What arrived has to stay on disk,
  // because its length is the offset of the next request.
  site.package("comp-1").cut_after = 300'000;
  auto cut = download(grant());
  ASSERT_FALSE(cut);
  EXPECT_EQ(describe_download_error(cut.error()), "network: connection closed early");
  EXPECT_EQ(std::filesystem::file_size(partial), 300'000u);

  // A second grant for the same package continues the same partial file: the resume depends on the
  // file's length and the digest, not on the grant that started it.
  const DownloadGrant g = grant();
  ASSERT_TRUE(download(g));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
  const auto resumed = file_requests().back();
  EXPECT_EQ(resumed.header("range"), "bytes=300000-");
  // The entity tag is the grant's digest in double quotes. With If-Range, a server whose file has
  // changed answers with the whole file instead of a range that would not fit the bytes on disk.
  EXPECT_EQ(resumed.header("if-range"), "\"" + g.sha256 + "\"");
}

TEST_F(DownloadClientTest, AnotherEntityEmptiesThePartialFileAndTheNextTryStartsOver) {
  // Puts 4096 correct bytes on disk first, so that a length of 0 afterwards proves the client
  // emptied the file and did not merely leave it unwritten.
  std::ofstream(partial, std::ios::binary) << bytes.substr(0, 4096);
  site.package("comp-1").wrong_etag = true;
  auto foreign = download(grant());
  ASSERT_FALSE(foreign);
  EXPECT_EQ(describe_download_error(foreign.error()), "invalid answer: another file");
  EXPECT_EQ(std::filesystem::file_size(partial), 0u);

  ASSERT_TRUE(download(grant()));
  // An empty partial file gives nothing to resume, so the request goes out without a Range header.
  EXPECT_FALSE(file_requests().back().header("range"));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
}

TEST_F(DownloadClientTest, WrongBytesAreCaughtByTheGrantsDigest) {
  site.package("comp-1").wrong_bytes = true;
  const DownloadGrant g = grant();
  // Success here means only that length and entity tag were accepted; the caller has to compare
  // the digest before using the file.
  ASSERT_TRUE(download(g));  // the transfer itself does not hash
  EXPECT_NE(core::hex_lower(core::sha256_file(partial).value()), g.sha256);
}

TEST_F(DownloadClientTest, TrimsOrSkipsByThePartialFilesLength) {
  // Makes the partial file 1,000,005 bytes long, five more than the grant declares. The client is
  // expected to fetch everything again from byte 0; merely cutting the file to size would send no
  // file request at all.
  std::ofstream(partial, std::ios::binary) << bytes << "extra";
  ASSERT_TRUE(download(grant()));
  EXPECT_FALSE(file_requests().back().header("range"));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
}

TEST_F(DownloadClientTest, RefusesBrokenFileAnswersAndEmptiesThePartialFile) {
  // One grant serves all cases, so the scripted path and the correct entity tag stay the same
  // throughout.
  const DownloadGrant g = grant();
  const std::string path = "/v1/downloads/" + g.grant;
  const std::string etag = "\"" + g.sha256 + "\"";
  struct Case {
    TestResponse answer;
    std::string error;
  };
  // With 10 bytes on disk, a partial answer has to start at byte 10 and name the full size. The
  // first case starts correctly but gives the total as *, and the second starts at 9. The next
  // three have no entity tag, a different one, and the right digest without its quotes. The last
  // has the right tag but one byte too many.
  std::vector<Case> cases = {
      {answer(206, {{"etag", etag}, {"content-range", "bytes 10-999999/*"}}, bytes.substr(10)),
       "invalid answer: unexpected range"},
      {answer(206, {{"etag", etag}, {"content-range", "bytes 9-999999/1000000"}}, bytes.substr(9)),
       "invalid answer: unexpected range"},
      {answer(200, {}, bytes), "invalid answer: another file"},
      {answer(200, {{"etag", "\"" + std::string(64, 'A') + "\""}}, bytes),
       "invalid answer: another file"},
      {answer(200, {{"etag", g.sha256}}, bytes), "invalid answer: another file"},
      {answer(200, {{"etag", etag}}, bytes + "x"), "invalid answer: longer than declared"},
  };
  for (Case& c : cases) {
    // Restores the 10-byte start for each case, because the case before left the file empty and
    // the ranges above count on offset 10.
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << bytes.substr(0, 10);
    service.script(path, c.answer);
    auto result = download(g);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(describe_download_error(result.error()), c.error);
    EXPECT_EQ(std::filesystem::file_size(partial), 0u) << c.error;
  }

  // A resumed request answered with 200 starts over from byte 0.
  std::ofstream(partial, std::ios::binary | std::ios::trunc) << std::string(10, 'z');
  // The ten z bytes differ from the package's beginning, so appending the body to them instead of
  // replacing them would fail the content check.
  service.script(path, answer(200, {{"etag", etag}}, bytes));
  ASSERT_TRUE(download(g));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
}

TEST_F(DownloadClientTest, MapsStatusesAndStopsWhenAsked) {
  struct Case {
    int status;
    std::string error;
  };
  // The body is an empty JSON object throughout, so even a 200 is invalid for lack of grant
  // fields. 401 and 403 mean not authorized, 404 not available, and 429 and 503 count as network
  // trouble. 409 is reported as an invalid answer with its status.
  const Case authorize_cases[] = {{200, "invalid answer: HTTP 200"}, {404, "not available"},
                                  {503, "network: HTTP 503"},        {403, "not authorized"},
                                  {401, "not authorized"},           {429, "network: HTTP 429"},
                                  {409, "invalid answer: HTTP 409"}};
  for (const Case& c : authorize_cases) {
    service.script("/v1/downloads/authorize", answer(c.status, {}, "{}"));
    auto result = authorize_download(*client, kRequest);
    ASSERT_FALSE(result);
    EXPECT_EQ(describe_download_error(result.error()), c.error);
  }

  DownloadGrant expired = grant();
  // Replaces the grant text with one the service did not issue; the refusal of the file request is
  // reported as an expired grant.
  expired.grant = std::string(43, 'x');
  EXPECT_EQ(download(expired).error().kind, DownloadError::Kind::GrantExpired);

  const DownloadGrant g = grant();
  // Refuses at the very first report, so the transfer ends with the file present but empty.
  auto stopped = download_with_grant(*client, g, partial, [](std::uint64_t) { return false; });
  EXPECT_EQ(stopped.error().kind, DownloadError::Kind::Stopped);
  EXPECT_EQ(std::filesystem::file_size(partial), 0u);
}

TEST_F(DownloadClientTest, ProgressFollowsEveryPieceSoAStopActsAtOnce) {
  const DownloadGrant g = grant();
  // Sends the body as 100 pieces of 10,000 bytes with 5 ms between them, about half a second in
  // total. That leaves plenty of body unsent when the first piece is reported, so a late stop
  // would be visible.
  TestResponse slow = answer(200, {{"etag", "\"" + g.sha256 + "\""}}, bytes);
  slow.fault.drip_bytes = 10'000;
  slow.fault.drip_pause = std::chrono::milliseconds(5);
  service.script("/v1/downloads/" + g.grant, slow);
  auto stopped = download_with_grant(*client, g, partial, [this](std::uint64_t now) {
    progress.push_back(now);
    return now == 0;  // stop as soon as any of the body is on disk
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, DownloadError::Kind::Stopped);
  // The stop was asked with the first piece on disk and acted on there: no
  // count followed it and no byte was written after it.
  ASSERT_GE(progress.size(), 2u);
  // Exactly one nonzero count may exist. The test does not assume its value, since the client may
  // receive a piece in another size than it was sent.
  EXPECT_EQ(std::ranges::count_if(progress, [](std::uint64_t now) { return now > 0; }), 1);
  EXPECT_GT(progress.back(), 0u);
  EXPECT_LT(progress.back(), bytes.size());
  EXPECT_EQ(std::filesystem::file_size(partial), progress.back());
}

TEST_F(DownloadClientTest, ProgressGoesOnWhileTheBodyStallsSoAStopClosesTheConnection) {
  // The body goes silent after 100,000 bytes for a minute, much longer than the ten seconds the
  // test waits below. A hang-up seen in that time comes from the client closing the connection and
  // not from the stall running out.
  site.package("comp-1").stall_after = 100'000;
  site.package("comp-1").stall = std::chrono::minutes(1);
  const DownloadGrant g = grant();
  auto stopped = download_with_grant(*client, g, partial, [this](std::uint64_t now) {
    progress.push_back(now);
    // Stops on the third report of 100,000. The repeats can come only while no data arrives, so
    // this passes only if progress is also called during silence.
    return std::ranges::count(progress, 100'000u) < 3;  // the body is silent at 100,000 bytes
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, DownloadError::Kind::Stopped);
  EXPECT_EQ(std::filesystem::file_size(partial), 100'000u);
  // The service notices the closed connection in its own time, so the test polls every 10 ms and
  // gives up after 10 seconds.
  for (auto start = std::chrono::steady_clock::now();
       service.stall_hang_ups().empty() &&
       std::chrono::steady_clock::now() - start < std::chrono::seconds(10);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(service.stall_hang_ups().size(), 1u);
}

TEST_F(DownloadClientTest, RefusesWithoutRequestWhatItCannotAuthorize) {
  // The grant has to be fetched before the log is cleared, as authorizing sends a request and the
  // log must be empty at the end.
  DownloadGrant g = grant();
  auto anonymous = new_download_client(new_api_client(service.base_url()).value()).value();
  service.clear_requests();
  EXPECT_EQ(
      download_with_grant(anonymous, g, partial, [](std::uint64_t) { return true; }).error().kind,
      DownloadError::Kind::NotAuthorized);
  // The fixture's client has a token but no device key, so it cannot sign what this grant now
  // demands.
  g.signed_request = true;
  EXPECT_EQ(download(g).error().kind, DownloadError::Kind::NotAuthorized);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(DownloadClientTest, SignsWithADeviceKeyAfterOneHealthRequest) {
  test_support::CloudRoutes cloud(service);
  // A fixed scalar gives the same key on every run.
  std::vector<std::uint8_t> scalar(32, 0x11);
  auto key = std::make_shared<DeviceKey>(DeviceKey{"dev-7", DeviceKeyKind::test_download,
                                                   P256PrivateKey::from_scalar(scalar).value()});
  // The kind of key is checked when the client is made, before any request could be signed with
  // it.
  EXPECT_EQ(new_download_client(
                new_api_client(service.base_url()).value(),
                std::make_shared<DeviceKey>(DeviceKey{"a", DeviceKeyKind::admin, key->signer}))
                .error()
                .text,
            "not a test-download key");
  auto signing = attach_token_source(
      new_download_client(new_api_client(service.base_url()).value(), key).value(), store);

  // A failed health request fails the authorization and is not remembered. After the log is
  // cleared, two authorizations share one new health request, which shows that a successful one is
  // kept.
  service.script("/v1/health", answer(503, {}, ""));
  EXPECT_EQ(authorize_download(signing, kRequest).error().kind, DownloadError::Kind::Network);
  service.clear_requests();
  ASSERT_TRUE(authorize_download(signing, kRequest));
  ASSERT_TRUE(authorize_download(signing, kRequest));
  EXPECT_EQ(service.request_count("/v1/health"), 1u);

  const auto sent = service.requests().back();
  const std::string digest = core::hex_lower(core::sha256_bytes(sent.body));
  EXPECT_EQ(sent.header("x-harventa-content-sha256"), digest);
  // Rebuilds the signed text from the timestamp and nonce that were really sent, as both change
  // with each request.
  const std::string canonical =
      canonical_request_text(*key, "local", sent.header("x-harventa-timestamp").value(),
                             sent.header("x-harventa-nonce").value(), "POST",
                             "/v1/downloads/authorize", "", digest, "", "");
  // Comparing signatures as text works only because signing the same text with the same key gives
  // the same result.
  EXPECT_EQ(sent.header("x-harventa-signature"), ecdsa_sign_base64(*key, canonical).value());
  EXPECT_EQ(sent.header("x-harventa-device"), "dev-7");

  site.package("comp-1").signed_request = true;
  const DownloadGrant signed_grant = authorize_download(signing, kRequest).value();
  ASSERT_TRUE(
      download_with_grant(signing, signed_grant, partial, [](std::uint64_t) { return true; }));
  EXPECT_EQ(file_requests().back().header("x-harventa-content-sha256"),
            core::hex_lower(core::sha256_bytes(std::string_view())));
  // Still one since the log was cleared: the signed file request reuses the health answer too.
  EXPECT_EQ(service.request_count("/v1/health"), 1u);
}

TEST_F(DownloadClientTest, ServesAPackagesFolderFromDiskWithRanges) {
  const std::filesystem::path packages = folder / "packages";
  std::filesystem::create_directory(packages);
  std::ofstream(packages / "disk-pkg.bin", std::ios::binary) << bytes;
  // The product id is the file name without its extension.
  EXPECT_EQ(test_support::serve_packages_folder(site, packages),
            std::vector<std::string>{"disk-pkg"});
  auto anonymous = new_download_client(new_api_client(service.base_url()).value()).value();
  const DownloadAuthorizeRequest request{"disk-pkg", "1.0.0", core::Os::macos,
                                         core::Arch::universal};

  // Cuts at an uneven offset, so the resumed range is unlikely to match a buffer boundary.
  site.package("disk-pkg").cut_after = 123'457;
  const auto keep_going = [](std::uint64_t) { return true; };
  EXPECT_EQ(download_with_grant(anonymous, authorize_download(anonymous, request).value(), partial,
                                keep_going)
                .error()
                .kind,
            DownloadError::Kind::Network);
  EXPECT_EQ(std::filesystem::file_size(partial), 123'457u);
  ASSERT_TRUE(download_with_grant(anonymous, authorize_download(anonymous, request).value(),
                                  partial, keep_going));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
  EXPECT_EQ(file_requests().back().header("range"), "bytes=123457-");
}

// Whatever the machine's load, a paced answer cannot come faster than its rate.
TEST_F(DownloadClientTest, PacesAPackageFromDiskAtTheSitesDownloadRate) {
  const std::filesystem::path packages = folder / "packages";
  std::filesystem::create_directory(packages);
  std::ofstream(packages / "disk-pkg.bin", std::ios::binary) << bytes;
  test_support::serve_packages_folder(site, packages);
  // At 4,000,000 bytes per second, 1,000,000 bytes take 250 ms.
  site.set_download_rate(4'000'000);
  auto anonymous = new_download_client(new_api_client(service.base_url()).value()).value();
  const auto grant =
      authorize_download(anonymous, {"disk-pkg", "1.0.0", core::Os::windows, core::Arch::x64})
          .value();

  // Starts the clock after authorization, so that only the transfer is measured.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(download_with_grant(anonymous, grant, partial, [](std::uint64_t) { return true; }));
  // The lower bound leaves 50 ms of slack under the computed 250 ms. There is no upper bound,
  // because a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  EXPECT_EQ(test_support::read_text_file(partial), bytes);
}

}  // namespace
}  // namespace harventa::cloud
