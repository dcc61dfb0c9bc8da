/*
 * Turns a clock reading into UTC text by integer arithmetic alone, without the C library's
 * calendar functions. now_iso8601 moves the system's Unix time onto the 1601 scale, and
 * iso8601_from_ticks moves it back and counts off years and months.
 */
#include "records/now_iso8601.h"

#include <cstdio>
#include <ctime>

namespace tsl::records {

namespace {

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

} // namespace

std::string iso8601_from_ticks(int64_t ticks_since_1601) {
  if (ticks_since_1601 < unix_epoch_ticks)
    return "1970-01-01T00:00:00.000Z";
  int64_t t = ticks_since_1601 - unix_epoch_ticks;
  // What is left of the last second, cut to milliseconds: 2345678 gives 234.
  int64_t millis = (t % 10000000) / 10000;
  int64_t seconds = t / 10000000;
  int64_t of_day = seconds % 86400;
  int64_t days = t / 864000000000;

  int64_t year = 1970;
  // Both calls must test the same year, so the increment comes after the test.
  while (days >= (is_leap(year) ? 366 : 365))
    days -= is_leap(year++) ? 366 : 365;
  const int lengths[] = {31, is_leap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  // This stops by December, because days is now below the year's length. In 1970, day 59 loses 31
  // and 28, giving 1 March.
  while (days >= lengths[month])
    days -= lengths[month++];

  char buf[160]; // room for any 64-bit field, so nothing can be cut
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(year), month + 1, static_cast<long long>(days) + 1,
                static_cast<long long>(of_day / 3600), static_cast<long long>(of_day % 3600 / 60),
                static_cast<long long>(of_day % 60), static_cast<long long>(millis));
  return buf;
}

std::string now_iso8601() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The precise clock in 100 ns steps, rounded down.
  int64_t ticks = unix_epoch_ticks + static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
  return iso8601_from_ticks(ticks);
}

} // namespace tsl::records
