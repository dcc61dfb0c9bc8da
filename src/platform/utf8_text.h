// UTF-8 text by code point: full Unicode case mapping (one character may become several: "ß"
// upper-cases to "SS", "İ" lower-cases to "i" and a combining dot) and the walk over code points.
#pragma once

#include <string>
#include <string_view>

namespace tsl::platform {

// Bytes that are not UTF-8 are copied as they are (a lead byte takes the bytes its sequence would
// have along unchanged), and the text ends at its first NUL.
std::string utf8_lower(std::string_view text);
std::string utf8_upper(std::string_view text);

// Each maximal invalid subpart is one U+FFFD, as everywhere else the program mends UTF-8.
std::u32string utf8_code_points(std::string_view text);
std::string utf8_from_code_points(std::u32string_view code_points);

} // namespace tsl::platform
