#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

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

constexpr std::uint64_t kPieceBytes = 256 * 1024;              // the largest piece of a body
constexpr auto kSpeedWindow = std::chrono::milliseconds(500);  // the shortest

// One look at a transfer: the task as listed and the length of its partial
// file, read after `looked_after` and before `at`.
struct Reading {
  core::DownloadTask task;
  std::uint64_t on_disk = 0;
  steady_clock::time_point looked_after;
  steady_clock::time_point at;
};

// A window of the speed shown that the readings place: its speed is seen
// first at reading `shown`, and it began after reading `began_after` was
// looked at (windows of equal speed show as one).
struct ShownWindow {
  std::size_t began_after;
  std::size_t shown;
};

// A window begins when the one before it ends, after the look before the
// reading that first sees that one. When the limit changed right after
// `readings[0]` was looked at, the worker started its window afresh at the
// change, so the first new speed that the readings after the change see is
// that of a window begun after `readings[0]`.
std::vector<ShownWindow> speed_windows(const std::vector<Reading>& readings,
                                       bool limit_changed_after_first = false) {
  std::vector<ShownWindow> windows;
  std::optional<std::size_t> began_after;
  for (std::size_t i = 1; i < readings.size(); ++i) {
    if (readings[i].task.speed_bytes_per_second == readings[i - 1].task.speed_bytes_per_second) {
      continue;
    }
    if (limit_changed_after_first && !began_after && i >= 2) began_after = 0;
    if (began_after) windows.push_back({*began_after, i});
    began_after = i - 1;
  }
  return windows;
}

// The speed shown follows the bytes the readings saw let through. A window
// lies between the reading it began after and the reading that first sees
// it, and lasts at least half a second: its speed is at most twice the bytes
// that came between those readings, and at least the bytes that came within
// its last half second over the longest it can have lasted. The time
// remaining is shown with any speed.
void expect_speed_follows_bytes(const std::vector<Reading>& readings, const std::string& where,
                                bool limit_changed_after_first = false) {
  const auto bytes = [&](std::size_t i) { return readings[i].task.bytes_done; };
  for (const auto& [began_after, shown] : speed_windows(readings, limit_changed_after_first)) {
    const Reading& before = readings[began_after];
    const Reading& seen = readings[shown];
    std::size_t inside = began_after + 1;
    while (inside < shown && readings[inside].looked_after < seen.at - kSpeedWindow) ++inside;
    const std::uint64_t within = inside < shown ? bytes(shown - 1) - bytes(inside) : 0;
    const double longest = std::chrono::duration<double>(seen.at - before.looked_after).count();
    const std::uint64_t speed = seen.task.speed_bytes_per_second;
    const std::string window = where + ": " + std::to_string(speed) + " bytes/s shown at " +
                               std::to_string(bytes(shown)) + " bytes";
    EXPECT_LE(speed, 2 * (bytes(shown) - bytes(began_after))) << window;
    EXPECT_GE(static_cast<double>(speed + 1), static_cast<double>(within) / longest) << window;
  }
  for (const Reading& reading : readings) {
    EXPECT_EQ(reading.task.state, DownloadState::downloading) << where;
    EXPECT_EQ(reading.task.eta_seconds.has_value(), reading.task.speed_bytes_per_second > 0)
        << where << ": " << reading.task.bytes_done << " bytes";
  }
}

// What comes to disk after `since` keeps to `limit` but for two pieces: the
// one that meets the limit and the one taken in after the last hold; what is
// shown as let through keeps to it but for the first.
void expect_within_limit(const std::vector<Reading>& readings, steady_clock::time_point since,
                         std::uint64_t on_disk, std::uint64_t limit, const std::string& where) {
  for (const Reading& reading : readings) {
    const auto spent = std::chrono::ceil<std::chrono::microseconds>(reading.at - since);
    const std::uint64_t allowed =
        on_disk + limit * static_cast<std::uint64_t>(spent.count()) / 1'000'000 + 1;
    EXPECT_LE(reading.on_disk, allowed + 2 * kPieceBytes)
        << where << " after " << spent.count() << " us";
    EXPECT_LE(reading.task.bytes_done, allowed + kPieceBytes)
        << where << " after " << spent.count() << " us";
  }
}

class PackageTransferTest : public test_support::PackageDownloadsFixture {
 protected:
  PackageTransferTest() { offer("comp", package); }

  // Starts the package at `kbps` and waits until its first bytes are on disk.
  core::DownloadTask start_throttled(std::uint32_t kbps) {
    engine().set_transfer_limit(kbps);
    const auto started = engine().start(request_for("comp", package));
    return wait_for(started.task_id, [](const auto& task) { return task.bytes_done > 0; });
  }
  fs::path partial(const std::string& product_id = "comp") const {
    return package_file(product_id).string() + ".part";
  }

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

  // Reads the task and the length of its partial file after `readings` until
  // `enough` holds for the readings so far, within the bound of wait_for.
  std::vector<Reading> read_until(const std::string& task_id, const fs::path& file,
                                  const std::function<bool(const std::vector<Reading>&)>& enough,
                                  std::vector<Reading> readings = {}) {
    auto looked_after = steady_clock::now();
    wait_for(task_id, [&](const core::DownloadTask& task) {
      std::error_code error;
      const std::uint64_t on_disk = fs::file_size(file, error);
      readings.push_back({task, error ? 0 : on_disk, looked_after, steady_clock::now()});
      looked_after = readings.back().at;
      return enough(readings);
    });
    return readings;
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
  // last 10,000 bytes of a larger file take 0.8 seconds, as the 490,000 bytes
  // already on disk do not count (they would add 39.2 seconds, beyond the
  // wait's bound).
  const std::string small = padded(installer("Small.vst3"), 50'000);
  const std::string large = padded(installer("Large.vst3"), 500'000);
  offer("small", small);
  offer("large", large);
  engine().set_transfer_limit(100);
  struct Case {
    const char* product;
    const std::string& package;
    std::size_t on_disk;
    std::chrono::milliseconds at_least;
  };
  for (const Case& c : {Case{"small", small, 0, std::chrono::milliseconds(3'640)},
                        Case{"large", large, 490'000, std::chrono::milliseconds(730)}}) {
    if (c.on_disk > 0) write_text_file(partial(c.product), c.package.substr(0, c.on_disk));
    const auto start = steady_clock::now();
    const auto task = engine().start(request_for(c.product, c.package));
    wait_for(task.task_id, [](const auto& t) { return t.state != DownloadState::downloading; });
    EXPECT_GE(steady_clock::now() - start, c.at_least) << c.product;
    EXPECT_EQ(wait_until_ended(task.task_id).state, DownloadState::completed) << c.product;
  }
}

// The limit counts from the moment it changes: neither the bytes that came
// faster before nor the time spent slower earn a pause or a burst.
TEST_F(PackageTransferTest, ANewLimitHoldsAtOnceAndTheSpeedShownFollowsTheBytes) {
  site.set_download_rate(8 * 1024 * 1024);
  const std::string large = padded(installer("Large.vst3"), 32'000'000);
  offer("large", large);
  const auto task_id = engine().start(request_for("large", large)).task_id;
  wait_for(task_id, [](const auto& task) { return task.bytes_done >= 8'000'000; });

  // Lowered from none, raised, then lowered to 1 kbps, where a piece is held
  // for half an hour.
  for (const std::uint32_t kbps : {16'000u, 40'000u, 1u}) {
    const std::uint64_t limit = bytes_per_second(kbps);
    const auto set_at = steady_clock::now();
    const Reading last_before{*engine().view(task_id), fs::file_size(partial("large")), set_at,
                              steady_clock::now()};
    engine().set_transfer_limit(kbps);
    const std::uint64_t on_disk = fs::file_size(partial("large"));
    const std::uint64_t shown = engine().view(task_id)->bytes_done;
    const auto readings = read_until(task_id, partial("large"),
                                     [&](const auto& so_far) {
                                       return so_far.back().task.bytes_done >= shown + limit &&
                                              !speed_windows(so_far, true).empty();
                                     },
                                     {last_before});
    const std::string where = std::to_string(kbps) + " kbps";
    expect_within_limit(readings, set_at, on_disk, limit, where);
    expect_speed_follows_bytes(readings, where, true);
    const double seconds =
        std::chrono::duration<double>(readings.back().at - readings.front().at).count();
    RecordProperty(
        "bytes_per_second_at_" + std::to_string(kbps) + "_kbps",
        std::to_string(std::lround(static_cast<double>(readings.back().task.bytes_done -
                                                       readings.front().task.bytes_done) /
                                   seconds)));
  }

  // Lifted, the limit lets the held piece go at once.
  engine().set_transfer_limit(0);
  EXPECT_EQ(wait_until_ended(task_id).state, DownloadState::completed);
  EXPECT_TRUE(read_text_file(package_file("large")) == large);
}

// The list shows the speed and time remaining of the bytes the limit lets
// through, though the body comes in pieces that take the limit longer than
// the speed's window (up to 256 KiB: 21 seconds at 100 kbps), and not the
// bytes already on disk. When the answer goes silent, the speed falls to
// nothing.
TEST_F(PackageTransferTest, UnderASteadyLimitTheSpeedShownFollowsTheBytes) {
  for (const std::uint32_t kbps : {100u, 1'000u, 8'000u}) {
    const std::uint64_t limit = bytes_per_second(kbps);
    const std::string product = "at-" + std::to_string(kbps);
    const std::string bytes = padded(installer(product + ".vst3"), 10 * limit);
    offer(product, bytes);
    // Resumed after two seconds' bytes, silent after four more.
    write_text_file(partial(product), bytes.substr(0, 2 * limit));
    site.package(product).stall_after = 4 * limit;
    site.package(product).stall = std::chrono::minutes(1);
    engine().set_transfer_limit(kbps);
    const auto started_at = steady_clock::now();
    const auto task_id = engine().start(request_for(product, bytes)).task_id;
    wait_for(task_id, [](const auto& task) { return task.state == DownloadState::downloading; });
    const auto readings = read_until(task_id, partial(product), [&](const auto& so_far) {
      return so_far.back().task.bytes_done >= 5 * limit && !speed_windows(so_far).empty();
    });
    const std::string where = std::to_string(kbps) + " kbps";
    expect_within_limit(readings, started_at, 2 * limit, limit, where);
    // A window lasts at least half a second, and its speed leaves out the
    // bytes already on disk.
    for (const Reading& reading : readings) {
      const core::DownloadTask& task = reading.task;
      const std::uint64_t moved = task.bytes_done > 2 * limit ? task.bytes_done - 2 * limit : 0;
      EXPECT_LE(task.speed_bytes_per_second, 2 * moved)
          << where << ": " << task.speed_bytes_per_second << " bytes/s at " << task.bytes_done;
    }
    expect_speed_follows_bytes(readings, where);

    const auto silent = wait_for(task_id, [&](const auto& task) {
      return (task.bytes_done == 6 * limit && task.speed_bytes_per_second == 0) ||
             task.state != DownloadState::downloading;
    });
    EXPECT_EQ(silent.state, DownloadState::downloading) << where;
    EXPECT_EQ(silent.bytes_done, 6 * limit) << where;
    EXPECT_EQ(silent.eta_seconds, std::nullopt) << where;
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
    // The child runs the fixture anew and ends without its destructor.
    std::error_code ignored;
    fs::remove_all(temp.path(), ignored);
    std::_Exit(failed ? 0 : 1);
  };
  EXPECT_EXIT(start_without_room(), testing::ExitedWithCode(0),
              "\\[harventa\\] cannot start a download worker: ");
}

}  // namespace
}  // namespace harventa::backend
