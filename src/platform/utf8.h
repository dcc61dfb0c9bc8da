// UTF-8, written once: reading a sequence, writing a code point, checking and mending text.
// Header-only and free of GLib so that the JSON reader's inner loop inlines it and the fuzz
// targets build it with the reader alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tsl::platform {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed sequence that begins at p (p < end), or 0 when none does; `bad` then
// gets the length of the maximal subpart there (the bytes one U+FFFD replaces, at least one).
inline std::size_t utf8_sequence(const char *p, const char *end, std::size_t &bad) {
  auto c = static_cast<unsigned char>(*p);
  if (c < 0x80)
    return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0)
      lo = 0xA0;
    else if (c == 0xED)
      hi = 0x9F; // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F; // nothing past U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  auto available = static_cast<std::size_t>(end - p);
  std::size_t k = 1;
  for (; k <= need && k < available; ++k) {
    auto t = static_cast<unsigned char>(p[k]);
    if (t < lo || t > hi)
      break;
    lo = 0x80;
    hi = 0xBF;
  }
  if (k > need)
    return need + 1;
  bad = k;
  return 0;
}

// The code point of a well-formed sequence of n bytes.
inline char32_t utf8_code_point(const char *p, std::size_t n) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(p[k])); };
  switch (n) {
  case 1:
    return b(0);
  case 2:
    return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  case 3:
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  default:
    return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

inline void append_utf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

inline bool is_valid_utf8(std::string_view text) {
  const char *p = text.data(), *end = p + text.size();
  std::size_t bad = 0;
  while (p < end) {
    std::size_t n = utf8_sequence(p, end, bad);
    if (!n)
      return false;
    p += n;
  }
  return true;
}

// The text with each maximal invalid subpart replaced by one U+FFFD.
inline std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Valid text is copied a stretch at a time, up to the next invalid sequence.
  const char *p = text.data(), *end = p + text.size(), *valid = p;
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    std::size_t bad = 0;
    if (std::size_t n = utf8_sequence(p, end, bad)) {
      p += n;
      continue;
    }
    out.append(valid, p);
    out += replacement_character;
    p += bad;
    valid = p;
  }
  out.append(valid, end);
  return out;
}

} // namespace tsl::platform
