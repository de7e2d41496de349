#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <thread>

#include "downloads/download_tasks.hpp"
#include "downloads/package_downloads.hpp"
#include "testing/package_fixture.hpp"

// Pausing, cancelling, queueing and the bandwidth limit, on live transfers.
namespace harventa::backend {
namespace {

using core::DownloadState;
using core::DownloadTaskError;
using harventa::test_support::read_text_file;
using harventa::test_support::write_text_file;
using std::chrono::steady_clock;
using test_support::padded;
namespace fs = std::filesystem;

class PackageTransferTest : public test_support::PackageDownloadsFixture {
 protected:
  PackageTransferTest() { offer("comp", package); }

  // Starts the package at `kbps` and waits until its first bytes are on disk.
  core::DownloadTask start_throttled(std::uint32_t kbps) {
    engine().set_transfer_limit(kbps);
    const auto started = engine().start(request_for("comp", package));
    return wait_for(started.task_id, [](const auto& task) { return task.bytes_done > 0; });
  }
  fs::path partial() const { return package_file("comp").string() + ".part"; }

  // Starts the package, whose answer goes silent for a minute after
  // `kStallAfter` bytes, and waits until those bytes are on disk.
  core::DownloadTask start_stalled() {
    site.package("comp").stall_after = kStallAfter;
    site.package("comp").stall = std::chrono::minutes(1);
    const auto started = engine().start(request_for("comp", package));
    return wait_for(started.task_id,
                    [](const auto& task) { return task.bytes_done == kStallAfter; });
  }
  // How long after `since` the client hung up on the stalled answer; fails
  // the test when it has not within `limit`.
  std::optional<steady_clock::duration> hang_up_after(steady_clock::time_point since,
                                                      steady_clock::duration limit) {
    for (;;) {
      if (const auto hang_ups = service.stall_hang_ups(); !hang_ups.empty()) {
        return hang_ups.front() - since;
      }
      if (steady_clock::now() - since > limit) {
        ADD_FAILURE() << "the stalled connection is still open";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  static constexpr std::uint64_t kStallAfter = 300'000;

  const std::string package = padded(installer("Comp.vst3"), 1'000'000);
};

TEST_F(PackageTransferTest, PauseStopsTheTransferMidwayAndResumeContinuesThePartialFile) {
  const auto running = start_throttled(800);
  const auto paused = engine().pause(running.task_id).value();
  EXPECT_EQ(paused.state, DownloadState::paused);
  EXPECT_EQ(paused.speed_bytes_per_second, 0u);
  EXPECT_EQ(paused.eta_seconds, std::nullopt);

  // Resumed at once, the job waits for the paused worker to end.
  EXPECT_EQ(engine().resume(running.task_id)->state, DownloadState::queued);
  wait_for(running.task_id, [](const auto& task) { return task.state != DownloadState::queued; });

  engine().set_transfer_limit(0);
  EXPECT_EQ(wait_until_ended(running.task_id).state, DownloadState::completed);
  const auto files = file_requests();
  ASSERT_EQ(files.size(), 2u);
  // The paused worker ended with the file a long way from its end (10 s at
  // the limit), and the resumed job asked for the rest.
  const std::string range = files[1].header("range").value_or("");
  ASSERT_TRUE(range.starts_with("bytes=")) << range;
  EXPECT_LT(std::stoull(range.substr(6)), package.size() / 2) << range;
  EXPECT_EQ(read_text_file(package_file("comp")), package);
}

// The client's own time-out (30 s of silence) would also close the
// connection; a stop must not wait for it, nor for bytes to arrive.
constexpr auto kLongBeforeTheTimeOut = std::chrono::seconds(10);

TEST_F(PackageTransferTest, PauseClosesAStalledTransferAndResumeContinuesThePartialFile) {
  const auto stalled = start_stalled();
  const auto paused_at = steady_clock::now();
  ASSERT_EQ(engine().pause(stalled.task_id)->state, DownloadState::paused);
  const auto closed = hang_up_after(paused_at, kLongBeforeTheTimeOut);
  ASSERT_TRUE(closed);
  RecordProperty(
      "pause_to_closed_connection_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*closed).count()));
  EXPECT_EQ(fs::file_size(partial()), kStallAfter);

  ASSERT_TRUE(engine().resume(stalled.task_id));
  ASSERT_EQ(wait_until_ended(stalled.task_id).state, DownloadState::completed);
  const auto files = file_requests();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].header("range"), "bytes=" + std::to_string(kStallAfter) + "-");
  EXPECT_TRUE(read_text_file(package_file("comp")) == package);
}

// The service holds back its answer to the grant request (a refusal, in the
// end): a pause gives the request up at once, the stopped worker leaves the
// job alone, and the resumed job asks again and runs to the end.
TEST_F(PackageTransferTest, PauseGivesUpAGrantRequestAndTheResumedJobRunsToTheEnd) {
  cloud::test_support::TestResponse silent;
  silent.status = 503;
  silent.fault.head_delay = std::chrono::minutes(1);
  service.script("/v1/downloads/authorize", silent);
  const auto started = engine().start(request_for("comp", package));
  while (authorize_requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto paused_at = steady_clock::now();
  ASSERT_EQ(engine().pause(started.task_id)->state, DownloadState::paused);
  ASSERT_TRUE(hang_up_after(paused_at, kLongBeforeTheTimeOut));
  ASSERT_TRUE(engine().resume(started.task_id));
  EXPECT_EQ(wait_until_ended(started.task_id).state, DownloadState::completed);
  EXPECT_EQ(authorize_requests(), 2u);
  EXPECT_TRUE(read_text_file(package_file("comp")) == package);
}

TEST_F(PackageTransferTest, CancelClosesAStalledTransferAndRemovesItsPartialFile) {
  const auto stalled = start_stalled();
  const auto cancelled_at = steady_clock::now();
  ASSERT_TRUE(engine().cancel(stalled.task_id));
  ASSERT_TRUE(hang_up_after(cancelled_at, kLongBeforeTheTimeOut));
  for (auto start = steady_clock::now();
       fs::exists(partial()) && steady_clock::now() - start < std::chrono::seconds(5);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(partial()));
}

TEST_F(PackageTransferTest, CancelRemovesTheJobAtOnceAndItsPartialFileWhenTheWorkerEnds) {
  const auto running = start_throttled(800);
  EXPECT_TRUE(engine().cancel(running.task_id));
  EXPECT_FALSE(engine().view(running.task_id));
  EXPECT_TRUE(engine().list().empty());
  EXPECT_FALSE(engine().cancel(running.task_id));
  for (auto start = steady_clock::now();
       fs::exists(partial()) && steady_clock::now() - start < std::chrono::seconds(5);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_FALSE(fs::exists(user_plugins / "Comp.vst3"));
}

TEST_F(PackageTransferTest, AJobStartedAfterACancelWaitsForTheCancelledWorker) {
  const auto first = start_throttled(800);
  EXPECT_TRUE(engine().cancel(first.task_id));
  const auto second = engine().start(request_for("comp", package));
  EXPECT_EQ(second.state, DownloadState::queued);

  engine().set_transfer_limit(0);
  EXPECT_EQ(wait_until_ended(second.task_id).state, DownloadState::completed);
  EXPECT_EQ(read_text_file(package_file("comp")), package);
  EXPECT_FALSE(file_requests().back().header("range"));  // the cancelled bytes went
}

TEST_F(PackageTransferTest, OneJobRunsAtATimeAndStopAllStartsNoOther) {
  const auto first = start_throttled(800);
  const std::string other = installer("Other.vst3");
  offer("other", other);
  const auto second = engine().start(request_for("other", other));
  EXPECT_EQ(second.state, DownloadState::queued);
  engine().start(request_for("other", other));

  engine().stop_all();
  EXPECT_TRUE(engine().list().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine().bring_up_to_date(0, false);
  EXPECT_EQ(authorize_requests(), 1u);

  engine().set_transfer_limit(0);
  const auto fourth = engine().start(request_for("other", other));
  EXPECT_EQ(wait_until_ended(fourth.task_id).state, DownloadState::completed);
  EXPECT_FALSE(engine().view(first.task_id));
}

TEST_F(PackageTransferTest, QueuedJobsStartInTurn) {
  const std::string other = installer("Other.vst3");
  offer("other", other);
  const auto first = engine().start(request_for("comp", package));
  const auto second = engine().start(request_for("other", other));
  EXPECT_EQ(second.state, DownloadState::queued);
  EXPECT_EQ(engine().phase_of("other"), core::DownloadPhase::queued);
  EXPECT_EQ(wait_until_ended(first.task_id).state, DownloadState::completed);
  EXPECT_EQ(wait_until_ended(second.task_id).state, DownloadState::completed);
}

TEST_F(PackageTransferTest, LowBandwidthLimitsHold) {
  // 100 kbps is 12,500 bytes per second: 50,000 bytes take 4 seconds; the
  // last 10,000 bytes of a larger file take 0.8 seconds, as the 190,000 bytes
  // already on disk do not count (they would add 15.2 seconds).
  const std::string small = padded(installer("Small.vst3"), 50'000);
  const std::string large = padded(installer("Large.vst3"), 200'000);
  offer("small", small);
  offer("large", large);
  engine().set_transfer_limit(100);
  struct Case {
    const char* product;
    const std::string& package;
    std::size_t on_disk;
    std::chrono::milliseconds at_least;
    std::chrono::milliseconds below;
  };
  for (const Case& c :
       {Case{"small", small, 0, std::chrono::milliseconds(3'640), std::chrono::seconds(60)},
        Case{"large", large, 190'000, std::chrono::milliseconds(730), std::chrono::seconds(8)}}) {
    if (c.on_disk > 0)
      write_text_file(package_file(c.product).string() + ".part", c.package.substr(0, c.on_disk));
    const auto start = steady_clock::now();
    const auto task = engine().start(request_for(c.product, c.package));
    wait_for(task.task_id, [](const auto& t) { return t.state != DownloadState::downloading; });
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, c.at_least) << c.product;
    EXPECT_LT(took, c.below) << c.product;
    EXPECT_EQ(wait_until_ended(task.task_id).state, DownloadState::completed);
  }
}

// How a transfer went on for two seconds after a new limit was set.
struct Pace {
  double bytes_per_second = 0;
  double ratio = 0;                      // to the limit
  steady_clock::duration longest_gap{};  // without a byte
};

Pace pace_after_limit(PackageDownloads& engine, const std::string& task_id, std::uint32_t kbps) {
  const auto bytes_done = [&] { return engine.view(task_id).value().bytes_done; };
  engine.set_transfer_limit(kbps);
  const auto start = steady_clock::now();
  const std::uint64_t first = bytes_done();
  std::uint64_t last = first;
  auto last_change = start;
  Pace pace;
  auto now = start;
  while (now - start < std::chrono::seconds(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint64_t bytes = bytes_done();
    now = steady_clock::now();
    if (bytes != last) {
      pace.longest_gap = std::max(pace.longest_gap, now - last_change);
      last = bytes;
      last_change = now;
    }
  }
  pace.longest_gap = std::max(pace.longest_gap, now - last_change);
  pace.bytes_per_second =
      static_cast<double>(last - first) / std::chrono::duration<double>(now - start).count();
  pace.ratio = pace.bytes_per_second / (kbps * 125.0);
  return pace;
}

// The limit counts from the moment it changes: neither the bytes that came
// faster before nor the time spent slower earn a pause or a burst.
TEST_F(PackageTransferTest, ANewLimitHoldsAtOnceAndTheSpeedShownFollowsTheBytes) {
  site.set_download_rate(8 * 1024 * 1024);
  const std::string large = padded(installer("Large.vst3"), 32'000'000);
  offer("large", large);
  const auto task_id = engine().start(request_for("large", large)).task_id;
  wait_for(task_id, [](const auto& task) { return task.bytes_done >= 8'000'000; });

  for (const std::uint32_t kbps : {16'000u, 40'000u}) {  // lowered from none, then raised
    const Pace pace = pace_after_limit(engine(), task_id, kbps);
    const auto gap_ms = std::chrono::duration_cast<std::chrono::milliseconds>(pace.longest_gap);
    RecordProperty("bytes_per_second_at_" + std::to_string(kbps) + "_kbps",
                   std::to_string(std::lround(pace.bytes_per_second)));
    std::cout << kbps * 125 << " bytes/s: " << std::lround(pace.bytes_per_second) << " bytes/s ("
              << pace.ratio << " of the limit), longest gap " << gap_ms.count() << " ms\n";
    EXPECT_NEAR(pace.ratio, 1.0, 0.15) << kbps;
    EXPECT_LE(pace.longest_gap, std::chrono::seconds(1)) << kbps;
  }

  // Lowered to 1 kbps, the speed shown falls to it at once, though its next
  // piece is then held for minutes.
  engine().set_transfer_limit(1);
  const auto held = wait_for(task_id, [](const auto& task) {
    return task.speed_bytes_per_second <= 125u * 5 / 4 || task.state != DownloadState::downloading;
  });
  EXPECT_EQ(held.state, DownloadState::downloading);
  EXPECT_GE(held.speed_bytes_per_second, 125u * 3 / 4);
  EXPECT_GE(held.eta_seconds, (held.bytes_total - held.bytes_done) / (125u * 5 / 4));
  EXPECT_TRUE(engine().cancel(task_id));
}

// The list shows the speed and time remaining of the bytes the limit lets
// through, though the body comes in pieces that take the limit longer than
// the speed's window (up to 256 KiB: 21 seconds at 100 kbps), and not the
// bytes already on disk. When the answer goes silent, the speed falls to
// nothing.
TEST_F(PackageTransferTest, UnderASteadyLimitTheSpeedShownIsTheLimit) {
  for (const std::uint32_t kbps : {100u, 1'000u, 8'000u}) {
    const std::uint64_t limit = bytes_per_second(kbps);
    const std::string product = "at-" + std::to_string(kbps);
    const std::string bytes = padded(installer(product + ".vst3"), 10 * limit);
    offer(product, bytes);
    // Resumed after two seconds' bytes, silent after four more.
    write_text_file(package_file(product).string() + ".part", bytes.substr(0, 2 * limit));
    site.package(product).stall_after = 4 * limit;
    site.package(product).stall = std::chrono::minutes(1);
    engine().set_transfer_limit(kbps);
    const auto task_id = engine().start(request_for(product, bytes)).task_id;

    // Read until three seconds' bytes have come (the last read only ends the
    // one before).
    struct Sample {
      core::DownloadTask task;
      steady_clock::time_point at;
    };
    std::vector<Sample> samples;
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      engine().bring_up_to_date(0, false);
      samples.push_back({engine().view(task_id).value(), steady_clock::now()});
      const core::DownloadTask& task = samples.back().task;
      if (task.bytes_done >= 5 * limit) break;
      ASSERT_LT(steady_clock::now(), deadline) << kbps << " kbps: " << task.bytes_done << " bytes";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The speed never exceeds what the bytes moved since the resume account
    // for in a quarter of a second. From a second and a half's bytes on, it
    // shows with the time remaining and keeps to the limit on average: a
    // late thread may slow one window, and the next then catches up.
    double weighted_speed = 0;
    double judged_seconds = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      const core::DownloadTask& task = samples[i].task;
      const std::string where = std::to_string(kbps) +
                                " kbps: " + std::to_string(task.speed_bytes_per_second) +
                                " bytes/s at " + std::to_string(task.bytes_done);
      const std::uint64_t moved = task.bytes_done > 2 * limit ? task.bytes_done - 2 * limit : 0;
      EXPECT_LE(task.speed_bytes_per_second, 4 * moved) << where;
      if (task.bytes_done < 2 * limit + 3 * limit / 2) continue;
      EXPECT_EQ(task.state, DownloadState::downloading) << where;
      EXPECT_GT(task.speed_bytes_per_second, 0u) << where;
      EXPECT_TRUE(task.eta_seconds) << where;
      const double seconds =
          std::chrono::duration<double>(samples[i + 1].at - samples[i].at).count();
      weighted_speed += static_cast<double>(task.speed_bytes_per_second) * seconds;
      judged_seconds += seconds;
    }
    ASSERT_GT(judged_seconds, 0) << kbps << " kbps: no reading between 1.5 and 3 seconds' bytes";
    EXPECT_NEAR(weighted_speed / judged_seconds / static_cast<double>(limit), 1.0, 0.25) << kbps;

    const auto silent = wait_for(task_id, [](const auto& task) {
      return task.speed_bytes_per_second == 0 || task.state != DownloadState::downloading;
    });
    EXPECT_EQ(silent.state, DownloadState::downloading) << kbps;
    EXPECT_EQ(silent.bytes_done, 6 * limit) << kbps;
    EXPECT_EQ(silent.eta_seconds, std::nullopt) << kbps;
    EXPECT_TRUE(engine().cancel(task_id));
  }
}

// The service answers a resume with the whole file after a slow head: the
// count of the limit starts again with the body.
TEST_F(PackageTransferTest, AResumeAnsweredWithTheWholeFileCompletesUnderALimit) {
  struct Case {
    std::uint32_t kbps;
    std::chrono::milliseconds at_least;  // for the bytes after the first piece
  };
  for (const Case& c : {Case{100'000, std::chrono::milliseconds(0)},
                        Case{4'000, std::chrono::milliseconds(1'400)}}) {
    fs::remove_all(packages);
    fs::remove_all(user_plugins / "Comp.vst3");
    service.clear_requests();
    write_text_file(partial(), package.substr(0, 500'000));
    site.package("comp").whole_file = true;
    site.package("comp").head_delay = std::chrono::milliseconds(300);
    engine().set_transfer_limit(c.kbps);
    const auto task = engine().start(request_for("comp", package));
    const auto body_start = steady_clock::now() + std::chrono::milliseconds(300);
    wait_for(task.task_id, [](const auto& t) { return t.state != DownloadState::downloading; });
    EXPECT_GE(steady_clock::now() - body_start, c.at_least) << c.kbps;
    EXPECT_EQ(wait_until_ended(task.task_id).state, DownloadState::completed) << c.kbps;
    const auto files = file_requests();
    ASSERT_EQ(files.size(), 1u) << c.kbps;
    EXPECT_EQ(files[0].header("range"), "bytes=500000-") << c.kbps;
    EXPECT_TRUE(read_text_file(package_file("comp")) == package) << c.kbps;
  }
}

TEST_F(PackageTransferTest, OperationsOnFinishedJobsChangeNothing) {
  const auto done = wait_until_ended(engine().start(request_for("comp", package)).task_id);
  ASSERT_EQ(done.state, DownloadState::completed);
  EXPECT_EQ(engine().pause(done.task_id), done);
  EXPECT_EQ(engine().resume(done.task_id), done);
  EXPECT_FALSE(engine().cancel(done.task_id));
  EXPECT_EQ(engine().take_failed_for_retry(done.task_id), std::nullopt);

  auto wrong = request_for("comp", package);
  wrong.size += 1;
  const auto failed = wait_until_ended(engine().start(wrong).task_id);
  ASSERT_EQ(failed.error, DownloadTaskError::verification_failed);
  EXPECT_EQ(engine().pause(failed.task_id), failed);
  EXPECT_EQ(engine().resume(failed.task_id), failed);
  EXPECT_EQ(engine().phase_of("comp"), core::DownloadPhase::failed);

  EXPECT_FALSE(engine().pause("pkg-99"));
  EXPECT_FALSE(engine().resume("pkg-99"));
  EXPECT_FALSE(engine().cancel("pkg-99"));
  EXPECT_TRUE(engine().cancel(failed.task_id));
  EXPECT_EQ(engine().phase_of("comp"), core::DownloadPhase::none);
}

TEST_F(PackageTransferTest, AnEmptyArtifactIsShownWithOneByte) {
  EXPECT_EQ(engine().start(request_for("empty", "")).bytes_total, 1u);
}

// Without room for another thread stack the job fails instead of the program.
TEST_F(PackageTransferTest, AWorkerThatCannotStartFailsItsJob) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the sanitizer's shadow memory";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process has no cached stacks
  const auto start_without_room = [this] {
    PackageDownloads& downloads = engine();
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const rlim_t room = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2 << 20);
    const rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    const auto task = downloads.start(request_for("comp", package));
    const bool failed =
        task.state == DownloadState::failed && task.error == DownloadTaskError::network;
    std::_Exit(failed ? 0 : 1);
  };
  EXPECT_EXIT(start_without_room(), testing::ExitedWithCode(0),
              "\\[harventa\\] cannot start a download worker: ");
}

}  // namespace
}  // namespace harventa::backend
