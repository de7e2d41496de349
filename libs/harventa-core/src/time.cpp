/*
 * Converts between RFC 3339 UTC text and seconds since 1970, and reads the current time. Parsing
 * checks the whole text first and then takes numbers from fixed positions. Both directions count
 * days in years that start in March, which puts the leap day last. Parsed text is kept as given,
 * while formatted text has whole seconds.
 */
#include "harventa/core/time.hpp"

#include <chrono>
#include <string>

#include "ascii.hpp"

namespace harventa::core {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// Does no checking: the range must lie inside the text and hold digits. The longest caller reads
// nine, and 999,999,999 fits an int.
int read_number(std::string_view text, std::size_t start, std::size_t length) {
  int value = 0;
  for (std::size_t i = start; i < start + length; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar (years start in March).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  // Rounds down to a 400-year era. Year -1 gives -400 / 400 = -1, where plain division would give
  // 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // Five months from March have 153 days, which this formula spreads as 31, 30, 31, 30, 31. March
  // 1 gives day 0 and February 29 gives 337 + 28 = 365.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era has 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the sum is 4 * 146,097 + 135,080 - 719,468 = 0.
  return era * 146'097 + static_cast<std::int64_t>(day_of_era) - 719'468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civil_from_days(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
  // Takes out the leap days before dividing by 365. On the era's last day, 146,096, this gives
  // 145,999 / 365 = 399; without the last term it would be year 400.
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned month_from_march = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const unsigned month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  // January and February belong to the next calendar year.
  const std::int64_t year =
      static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// Decimal text with at least `width` digits; a minus sign comes before the zeros.
std::string zero_filled(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

bool is_rfc3339_utc_text(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS" with 'd' for a digit, then "Z" or a fraction and "Z".
  constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
  // From 20 bytes with a plain Z to 30 with a dot, nine digits and Z.
  if (text.size() < kPattern.size() + 1 || text.size() > kPattern.size() + 11) return false;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    if (kPattern[i] == 'd' ? !ascii::is_digit(text[i]) : text[i] != kPattern[i]) return false;
  }
  const std::string_view rest = text.substr(kPattern.size());
  if (rest.back() != 'Z') return false;
  if (rest.size() > 1) {
    if (rest.size() < 3 || rest[0] != '.') return false;
    for (char c : rest.substr(1, rest.size() - 2)) {
      if (!ascii::is_digit(c)) return false;
    }
  }
  const int year = read_number(text, 0, 4);
  const int month = read_number(text, 5, 2);
  const int day = read_number(text, 8, 2);
  // The month is tested before days_in_month uses it. Second 60 is refused.
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month) &&
         read_number(text, 11, 2) <= 23 && read_number(text, 14, 2) <= 59 &&
         read_number(text, 17, 2) <= 59;
}

std::optional<UtcTimestamp> parse_rfc3339_utc(std::string_view text) {
  if (!is_rfc3339_utc_text(text)) return std::nullopt;
  const std::int64_t days =
      days_from_civil(read_number(text, 0, 4), static_cast<unsigned>(read_number(text, 5, 2)),
                      static_cast<unsigned>(read_number(text, 8, 2)));
  const std::int64_t seconds = days * kSecondsPerDay + read_number(text, 11, 2) * 3'600 +
                               read_number(text, 14, 2) * 60 + read_number(text, 17, 2);
  std::uint32_t nanos = 0;
  if (text.size() > 20) {
    // The 21 other bytes are the 19-byte pattern, the dot and Z. For ".250Z" the three digits give
    // 250, and six more factors of ten make 250,000,000.
    const std::size_t digits = text.size() - 21;
    nanos = static_cast<std::uint32_t>(read_number(text, 20, digits));
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }
  return UtcTimestamp{std::string(text), seconds, nanos};
}

UtcTimestamp format_rfc3339_utc(std::int64_t unix_seconds) {
  std::int64_t days = unix_seconds / kSecondsPerDay;
  std::int64_t second_of_day = unix_seconds % kSecondsPerDay;
  // Division rounds towards zero, so times before 1970 borrow a day: -1 becomes day -1, second
  // 86,399.
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  std::string text = zero_filled(date.year, 4) + '-' + zero_filled(date.month, 2) + '-' +
                     zero_filled(date.day, 2) + 'T' + zero_filled(second_of_day / 3'600, 2) + ':' +
                     zero_filled(second_of_day / 60 % 60, 2) + ':' +
                     zero_filled(second_of_day % 60, 2) + 'Z';
  return UtcTimestamp{std::move(text), unix_seconds, 0};
}

std::uint64_t now_unix_seconds() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned value.
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

}  // namespace harventa::core
