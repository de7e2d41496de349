#include "downloads/transfer_pace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harventa::backend {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::uint64_t kPiece = 256 * 1024;  // the largest piece of a body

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
      // A piece held at 100 kB/s is let go at once when the limit rises to
      // 4 MB/s, and the next is held at the new rate.
      {"raised",
       {{milliseconds(0), 0, 100'000, 0, microseconds(0)},
        {milliseconds(0), kPiece, 100'000, 0, microseconds(2'621'440)},
        {milliseconds(500), kPiece, 100'000, 50'000, microseconds(2'121'440)},
        {milliseconds(600), kPiece, 4'000'000, 60'000, microseconds(0)},
        {milliseconds(600), kPiece, 4'000'000, kPiece, microseconds(0)},
        {milliseconds(610), 2 * kPiece, 4'000'000, kPiece + 40'000, microseconds(55'536)}}},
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

}  // namespace
}  // namespace harventa::backend
