/*
 * Tests reading, checking and writing UTC times, with fixed tables and with sweeps over the years
 * 0000 to 9999. The sweeps compare writing with reading, which could hide an error shared by both,
 * so the tables pin each direction to known values. A sweep stops at its first mismatch and
 * reports that text or year, which keeps a failure short.
 */
#include "harventa/core/time.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace harventa::core {
namespace {

TEST(ParseRfc3339Utc, ReadsSecondsAndFractions) {
  struct Case {
    const char* text;
    std::int64_t seconds;
    std::uint32_t nanos;
  };
  // 1,792,756,800 is 20,749 days and 12 hours. Fractions of different lengths must all scale to
  // nanoseconds: .5 means 500,000,000 and not 5. The other rows cover leap days, the second before
  // 1970 and both ends of the four-digit years.
  for (const Case& c :
       {Case{"1970-01-01T00:00:00Z", 0, 0}, Case{"2026-10-23T12:00:00Z", 1'792'756'800, 0},
        Case{"2026-10-23T12:00:00.250Z", 1'792'756'800, 250'000'000},
        Case{"2026-10-23T12:00:00.5Z", 1'792'756'800, 500'000'000},
        Case{"2026-10-23T12:00:00.000000001Z", 1'792'756'800, 1},
        Case{"2026-10-23T12:00:00.999999999Z", 1'792'756'800, 999'999'999},
        Case{"2024-02-29T00:00:00Z", 1'709'164'800, 0},
        Case{"2000-02-29T23:59:59Z", 951'868'799, 0}, Case{"1969-12-31T23:59:59Z", -1, 0},
        Case{"0000-01-01T00:00:00Z", -62'167'219'200, 0},
        Case{"9999-12-31T23:59:59Z", 253'402'300'799, 0}}) {
    auto read = parse_rfc3339_utc(c.text);
    // ASSERT, because the checks below read through the optional.
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_TRUE(is_rfc3339_utc_text(c.text));
    EXPECT_EQ(read->text, c.text);
    EXPECT_EQ(read->unix_seconds, c.seconds) << c.text;
    EXPECT_EQ(read->nanos, c.nanos) << c.text;
  }
}

TEST(ParseRfc3339Utc, RefusesEverythingElse) {
  // The rows cover wrong length or shape, lower-case letters, offsets, values out of range and
  // days a month doesn't have. 1900 divides by 100 but not by 400, so it has no February 29.
  for (const char* text : {
           "2026-10-23T12:00:00.0123456789Z",  // ten fraction digits
           "2026-10-23T12:00:00.Z",
           "2026-10-23T12:00:00+00:00",
           "2026-10-23 12:00:00Z",
           "2026-10-23t12:00:00z",
           "2026-10-23T12:00:00z",
           "2026-10-23T12:00:00",
           "2026-10-23T24:00:00Z",
           "2026-10-23T12:60:00Z",
           "2026-10-23T12:00:60Z",
           "2026-00-10T12:00:00Z",
           "2026-13-10T12:00:00Z",
           "2026-10-00T12:00:00Z",
           "2026-02-29T00:00:00Z",
           "1900-02-29T00:00:00Z",
           "2026-04-31T00:00:00Z",
           "2026-1-23T12:00:00Z",
           "+2026-10-23T12:00:00Z",
           "2026-10-23T12:00:00Z ",
           " 2026-10-23T12:00:00Z",
           "2026-10-23T12:00:00,5Z",
           "2026-10-23T12:00:00.5",
           "2026-10-23T1a:00:00Z",
           "",
       }) {
    EXPECT_FALSE(is_rfc3339_utc_text(text)) << text;
    EXPECT_FALSE(parse_rfc3339_utc(text).has_value()) << text;
  }
}

TEST(FormatRfc3339Utc, WritesWholeSecondsIncludingBefore1970) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // -86,400 falls exactly on midnight and must not borrow a day, while -86,401 must. The last row
  // shows the year growing to five digits, a form that the parser does not read back.
  for (const Case& c :
       {Case{0, "1970-01-01T00:00:00Z"}, Case{-1, "1969-12-31T23:59:59Z"},
        Case{-86'400, "1969-12-31T00:00:00Z"}, Case{-86'401, "1969-12-30T23:59:59Z"},
        Case{1'792'756'800, "2026-10-23T12:00:00Z"}, Case{951'868'799, "2000-02-29T23:59:59Z"},
        Case{-62'167'219'200, "0000-01-01T00:00:00Z"},
        Case{-62'135'596'800, "0001-01-01T00:00:00Z"},
        Case{253'402'300'799, "9999-12-31T23:59:59Z"},
        Case{253'402'300'800, "10000-01-01T00:00:00Z"}}) {
    const UtcTimestamp written = format_rfc3339_utc(c.seconds);
    EXPECT_EQ(written.text, c.text);
    EXPECT_EQ(written.unix_seconds, c.seconds);
    EXPECT_EQ(written.nanos, 0u);
  }
}

TEST(FormatRfc3339Utc, RoundTripsFromYear0000To9999) {
  const std::int64_t first = -62'167'219'200;
  const std::int64_t last = 253'402'300'799;
  // Every 13th day, at a second of the day that moves through the hours, minutes and seconds.
  std::string first_mismatch;
  for (std::int64_t day_start = first; day_start <= last && first_mismatch.empty();
       day_start += 13 * 86'400) {
    const std::int64_t seconds =
        day_start + (day_start / 86'400 * 7'919 % 86'400 + 86'400) % 86'400;
    const UtcTimestamp written = format_rfc3339_utc(seconds);
    const auto read = parse_rfc3339_utc(written.text);
    if (!read || read->unix_seconds != seconds) first_mismatch = written.text;
  }
  EXPECT_EQ(first_mismatch, "");
  // The 13-day steps don't land on the last day, so its final second is checked here.
  EXPECT_EQ(parse_rfc3339_utc(format_rfc3339_utc(last).text)->unix_seconds, last);
}

TEST(FormatRfc3339Utc, AgreesWithReadingAtTheEndOfFebruaryAndOfEveryYear) {
  // Works up to 9999 only; a longer text would make 4 - size wrap around. That is why year 10000
  // is spelled out below.
  auto four_digits = [](int year) {
    std::string text = std::to_string(year);
    return std::string(4 - text.size(), '0') + text;
  };
  std::string first_mismatch;
  for (int year = 0; year <= 9999 && first_mismatch.empty(); ++year) {
    // The leap rule is written out again so that the test does not lean on the code it checks.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const std::string y = four_digits(year);
    const auto end_of_28th = parse_rfc3339_utc(y + "-02-28T23:59:59Z");
    const auto end_of_year = parse_rfc3339_utc(y + "-12-31T23:59:59Z");
    const std::string next_day = y + (leap ? "-02-29T00:00:00Z" : "-03-01T00:00:00Z");
    const std::string next_year = year == 9999 ? "10000" : four_digits(year + 1);
    // The two empty checks come first, since the later terms read through those optionals.
    // February 29 must parse in leap years and be refused in others, and adding one second must
    // reach the right next day and year.
    if (!end_of_28th || !end_of_year ||
        parse_rfc3339_utc(y + "-02-29T00:00:00Z").has_value() != leap ||
        format_rfc3339_utc(end_of_28th->unix_seconds + 1).text != next_day ||
        format_rfc3339_utc(end_of_year->unix_seconds + 1).text != next_year + "-01-01T00:00:00Z") {
      first_mismatch = y;
    }
  }
  EXPECT_EQ(first_mismatch, "");
}

TEST(FormatRfc3339Utc, CoversTheWhole64BitRange) {
  // The limits of the type give 12-digit years, so day and era arithmetic must hold without
  // overflow, on the negative side too.
  EXPECT_EQ(format_rfc3339_utc(INT64_MAX).text, "292277026596-12-04T15:30:07Z");
  EXPECT_EQ(format_rfc3339_utc(INT64_MIN).text, "-292277022657-01-27T08:29:52Z");
}

TEST(UtcTimestamp, ComparesByInstantNotByText) {
  const auto plain = parse_rfc3339_utc("2026-10-23T12:00:00Z").value();
  const auto zero_fraction = parse_rfc3339_utc("2026-10-23T12:00:00.000Z").value();
  const auto later = parse_rfc3339_utc("2026-10-23T12:00:00.001Z").value();
  // The texts differ but the instants are the same, so the text must stay out of the comparison.
  EXPECT_EQ(plain, zero_fraction);
  EXPECT_LT(zero_fraction, later);
  // Seconds weigh more than nanos: a fraction of 0.001 still comes before the next whole second.
  EXPECT_LT(later, parse_rfc3339_utc("2026-10-23T12:00:01Z").value());
}

TEST(NowUnixSeconds, FollowsTheSystemClock) {
  const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // The clock is read twice and can tick in between, hence the tolerance of two seconds.
  EXPECT_NEAR(static_cast<double>(now_unix_seconds()), static_cast<double>(expected), 2.0);
}

}  // namespace
}  // namespace harventa::core
