// The current UTC time as "1970-01-01T00:00:00.000Z": milliseconds cut, never rounded.
#pragma once

#include <cstdint>
#include <string>

namespace tsl::records {

// 100-nanosecond intervals since 1601-01-01T00:00:00 UTC at 1970-01-01T00:00:00 UTC.
inline constexpr int64_t unix_epoch_ticks = 116444736000000000;

std::string now_iso8601();
// The text for a clock reading in 100-nanosecond intervals since 1601; before 1970 the text of
// 1970-01-01T00:00:00.000Z.
std::string iso8601_from_ticks(int64_t ticks_since_1601);

} // namespace tsl::records
