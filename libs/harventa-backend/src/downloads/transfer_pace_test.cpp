#include "downloads/transfer_pace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "downloads/speed_window.hpp"

namespace harventa::backend {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = TransferPace::Clock;

constexpr std::uint64_t kPiece = 256 * 1024;  // the largest piece of a body
constexpr auto kSlice = milliseconds(100);    // the longest sleep of the worker

// One report of a transfer, as the worker makes it: what is shown is read
// before the hold is asked for.
struct Step {
  milliseconds at;
  std::uint64_t bytes;  // received by then
  std::uint64_t limit;  // bytes per second, 0 for none
  std::uint64_t let_through;
  microseconds hold;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

TEST(TransferPaceTest, HoldsTheBytesSinceTheCountStartedToTheLimit) {
  const std::vector<Case> cases = {
      {"no limit",
       {{milliseconds(0), 0, 0, 0, microseconds(0)},
        {milliseconds(10), kPiece, 0, kPiece, microseconds(0)},
        {milliseconds(11), 2 * kPiece, 0, 2 * kPiece, microseconds(0)}}},
      // 8 MB in a second, then 2 MB/s: the piece that meets the new limit
      // starts its count, and the next is held for its own length at the
      // limit, not for the 8 MB that came before (4 s).
      {"lowered from none",
       {{milliseconds(0), 0, 0, 0, microseconds(0)},
        {milliseconds(1000), 8'000'000, 0, 8'000'000, microseconds(0)},
        {milliseconds(1010), 8'000'000 + kPiece, 2'000'000, 8'000'000 + kPiece, microseconds(0)},
        {milliseconds(1020), 8'000'000 + 2 * kPiece, 2'000'000, 8'282'144, microseconds(121'072)},
        {milliseconds(1120), 8'000'000 + 2 * kPiece, 2'000'000, 8'482'144, microseconds(21'072)},
        {milliseconds(1200), 8'000'000 + 2 * kPiece, 2'000'000, 8'524'288, microseconds(0)}}},
      // A piece held at 100 kB/s goes on at 4 MB/s from the 60,000 bytes let
      // through when the limit rises, not at once, and the next is held at
      // the new rate.
      {"raised",
       {{milliseconds(0), 0, 100'000, 0, microseconds(0)},
        {milliseconds(0), kPiece, 100'000, 0, microseconds(2'621'440)},
        {milliseconds(500), kPiece, 100'000, 50'000, microseconds(2'121'440)},
        {milliseconds(600), kPiece, 4'000'000, 60'000, microseconds(50'536)},
        {milliseconds(600), kPiece, 4'000'000, 60'000, microseconds(50'536)},
        {milliseconds(630), kPiece, 4'000'000, 180'000, microseconds(20'536)},
        {milliseconds(660), 2 * kPiece, 4'000'000, 300'000, microseconds(56'072)}}},
      // 190,000 bytes on disk, then five seconds until the body's first
      // byte: neither earns the rest of the file a moment's burst.
      {"a resume after a wait",
       {{milliseconds(0), 190'000, 12'500, 190'000, microseconds(0)},
        {milliseconds(5000), 190'000, 12'500, 190'000, microseconds(0)},
        {milliseconds(5000), 200'000, 12'500, 190'000, microseconds(800'000)},
        {milliseconds(5400), 200'000, 12'500, 195'000, microseconds(400'000)}}},
      // A resume from 500,000 bytes answered, after 300 ms, with the whole
      // file: the count goes back with the body.
      {"a resume answered with the whole file",
       {{milliseconds(0), 500'000, 500'000, 500'000, microseconds(0)},
        {milliseconds(300), 500'000, 500'000, 500'000, microseconds(0)},
        {milliseconds(300), 0, 500'000, 0, microseconds(0)},
        {milliseconds(310), kPiece, 500'000, 5'000, microseconds(514'288)}}},
      // 125 bytes a second: a piece is held for 35 minutes while the count
      // grows at the limit, and goes at once when the limit is lifted.
      {"1 kbps",
       {{milliseconds(0), 0, 125, 0, microseconds(0)},
        {milliseconds(0), kPiece, 125, 0, microseconds(2'097'152'000)},
        {milliseconds(1000), kPiece, 125, 125, microseconds(2'096'152'000)},
        {milliseconds(60'000), kPiece, 125, 7'500, microseconds(2'037'152'000)},
        {milliseconds(60'000), kPiece, 0, 7'500, microseconds(0)},
        {milliseconds(60'000), kPiece, 0, kPiece, microseconds(0)}}},
      // The highest limit, 10,000,000 kbps, five hours after its count
      // started: the product of time and rate does not wrap.
      {"the highest limit for hours",
       {{milliseconds(0), 0, 1'250'000'000, 0, microseconds(0)},
        {milliseconds(0), 1'000'000, 1'250'000'000, 0, microseconds(800)},
        {milliseconds(18'000'000), 10'000'000'000'000, 1'250'000'000, 10'000'000'000'000,
         microseconds(0)}}},
      // After 100,000 bytes the answer is silent for ten seconds, then
      // 1,900,000 bytes come at once: as many are let through as the limit
      // allows since its count started (10.8 s at 125,000 bytes a second),
      // and the rest is held.
      {"a long stall",
       {{milliseconds(0), 0, 125'000, 0, microseconds(0)},
        {milliseconds(0), 100'000, 125'000, 0, microseconds(800'000)},
        {milliseconds(800), 100'000, 125'000, 100'000, microseconds(0)},
        {milliseconds(10'800), 100'000, 125'000, 100'000, microseconds(0)},
        {milliseconds(10'800), 2'000'000, 125'000, 1'350'000, microseconds(5'200'000)}}},
  };
  const auto origin = TransferPace::Clock::time_point() + std::chrono::hours(1);
  for (const Case& c : cases) {
    TransferPace pace;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const auto now = origin + step.at;
      EXPECT_EQ(pace.let_through(step.bytes, now), step.let_through) << c.name << ", step " << i;
      EXPECT_EQ(pace.hold(step.bytes, step.limit, now), step.hold) << c.name << ", step " << i;
    }
  }
}

// The limit from `at` on, in bytes per second (0 for none).
struct LimitChange {
  milliseconds at;
  std::uint64_t limit;
};

// One look of the worker at what is let through, with the limit the pace
// held to since the look before and the speed shown, if a window ended.
struct Look {
  Clock::time_point at;
  std::uint64_t let_through;
  std::uint64_t limit;
  double allowed;  // what the limits in force have allowed since the start
  std::optional<std::uint64_t> speed;
};

// A transfer replayed at exact times in the worker's order of calls: the
// network brings a piece every 31.25 ms (8 MiB/s); the worker looks at what
// is let through and its speed, then holds the piece, sleeping what hold
// says in slices of at most 100 ms and looking again after each. The first
// look and hold are those of the body's start, before any byte.
std::vector<Look> replay(const std::vector<LimitChange>& changes, milliseconds until) {
  constexpr auto kPieceGap = microseconds(31'250);
  const auto origin = Clock::time_point() + std::chrono::hours(1);
  const auto limit_at = [&](Clock::time_point now) {
    std::uint64_t limit = 0;
    for (const LimitChange& change : changes) {
      if (now >= origin + change.at) limit = change.limit;
    }
    return limit;
  };
  TransferPace pace;
  SpeedWindow speed;
  std::vector<Look> looks;
  auto now = origin;
  std::uint64_t received = 0;
  std::uint64_t held_to = 0;
  double allowed = 0;
  const auto pass = [&](Clock::duration duration) {
    now += duration;
    allowed += static_cast<double>(held_to) * std::chrono::duration<double>(duration).count();
  };
  const auto look = [&] {
    if (held_to == 0) allowed = static_cast<double>(received);
    const std::uint64_t count = pace.let_through(received, now);
    looks.push_back({now, count, held_to, allowed, speed.sample(count, limit_at(now), now)});
  };
  speed.restart(0, limit_at(now), now);
  while (now < origin + until) {
    look();
    for (;;) {
      held_to = limit_at(now);
      const microseconds rest = pace.hold(received, held_to, now);
      if (rest == rest.zero()) break;
      pass(std::min<microseconds>(rest, kSlice));
      look();
    }
    pass(kPieceGap);
    received += kPiece;
  }
  return looks;
}

// Across a change of the limit, what is let through keeps to what the limits
// in force allow since the start and never jumps: the rest of a piece still
// held goes at the pace of the limits in force. Any half second's bytes lie
// between three quarters of the lower limit in force over it and the higher;
// the speed shown lies within a quarter of the one limit its window ran
// under, and a new one is shown within half a second and two slices of the
// worker's sleep (the look that sees the change, the one that ends the
// window).
TEST(TransferPaceTest, AcrossALimitChangeWhatIsLetThroughKeepsToTheLimitsInForce) {
  struct ChangeCase {
    std::string name;
    std::vector<LimitChange> changes;
    milliseconds until;
  };
  // 100 and 200 kbps take 21 and 10.5 seconds for a piece: the change finds
  // one held midway.
  const std::vector<ChangeCase> cases = {
      {"100 to 200 kbps",
       {{milliseconds(0), 12'500}, {milliseconds(4'000), 25'000}},
       milliseconds(12'000)},
      {"200 to 100 kbps",
       {{milliseconds(0), 25'000}, {milliseconds(4'000), 12'500}},
       milliseconds(12'000)},
      {"5 to 1 MB/s",
       {{milliseconds(0), 5'000'000}, {milliseconds(3'010), 1'000'000}},
       milliseconds(6'000)},
      {"1 to 5 MB/s",
       {{milliseconds(0), 1'000'000}, {milliseconds(3'010), 5'000'000}},
       milliseconds(6'000)},
      {"set, lifted and set again",
       {{milliseconds(0), 0},
        {milliseconds(1'000), 1'000'000},
        {milliseconds(4'000), 0},
        {milliseconds(5'000), 12'500}},
       milliseconds(9'000)},
  };
  for (const ChangeCase& c : cases) {
    const std::vector<Look> looks = replay(c.changes, c.until);
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    for (std::size_t i = 1; i < looks.size(); ++i) {
      const Look& before = looks[i - 1];
      const Look& look = looks[i];
      const std::string where =
          c.name + ", after " + std::to_string(seconds(look.at - looks.front().at)) + " s";
      EXPECT_LE(static_cast<double>(look.let_through), look.allowed + 1) << where;
      const std::uint64_t pace = std::max(before.limit, look.limit);
      if (before.limit != 0 && look.limit != 0) {
        EXPECT_LE(static_cast<double>(look.let_through - before.let_through),
                  static_cast<double>(pace) * seconds(look.at - before.at) + 1)
            << where;
      }
      if (look.speed && look.limit != 0) {
        EXPECT_GE(*look.speed, look.limit * 3 / 4) << where;
        EXPECT_LE(*look.speed, look.limit * 5 / 4) << where;
      }
    }
    // Windows of at least half a second, one after the other.
    for (std::size_t start = 0, end = 1; end < looks.size(); ++end) {
      if (looks[end].at - looks[start].at < SpeedWindow::kLength) continue;
      std::uint64_t lower = looks[end].limit;
      std::uint64_t higher = lower;
      for (std::size_t i = start + 1; i <= end; ++i) {
        lower = std::min(lower, looks[i].limit);
        higher = std::max(higher, looks[i].limit);
      }
      const double spent = seconds(looks[end].at - looks[start].at);
      const auto moved = static_cast<double>(looks[end].let_through - looks[start].let_through);
      if (lower != 0) {
        const std::string where = c.name + ", the window ending after " +
                                  std::to_string(seconds(looks[end].at - looks.front().at)) + " s";
        EXPECT_GE(moved, 0.75 * static_cast<double>(lower) * spent) << where;
        EXPECT_LE(moved, static_cast<double>(higher) * spent + 1) << where;
      }
      start = end;
    }
    for (const LimitChange& change : c.changes) {
      if (change.limit == 0) continue;
      const auto at = looks.front().at + change.at;
      const auto shown = std::ranges::find_if(
          looks, [&](const Look& look) { return look.at > at && look.speed.has_value(); });
      ASSERT_NE(shown, looks.end()) << c.name;
      EXPECT_LE(shown->at - at, SpeedWindow::kLength + 2 * kSlice)
          << c.name << ", to " << change.limit;
    }
  }
}

}  // namespace
}  // namespace harventa::backend
