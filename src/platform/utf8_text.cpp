/*
 * Maps case through GLib and converts between UTF-8 and code points. Both case functions share one
 * helper that owns GLib's buffer until it is copied and freed, while the conversions rest on the
 * header's sequence reader and writer.
 */
#include "platform/utf8_text.h"

#include "platform/utf8.h"

#include <glib.h>

namespace tsl::platform {

namespace {

using CaseMap = gchar *(*)(const gchar *, gssize);

std::string map_case(std::string_view text, CaseMap map) {
  // GLib reads a cut sequence at the end past the given length: NULs there end it safely.
  std::string padded(text);
  padded.append(4, '\0');
  // The length passed is that of the text, so the padding is never part of what is mapped.
  gchar *mapped = map(padded.c_str(), static_cast<gssize>(text.size()));
  std::string out = mapped ? mapped : "";
  g_free(mapped);
  return out;
}

} // namespace

std::string utf8_lower(std::string_view text) { return map_case(text, g_utf8_strdown); }

std::string utf8_upper(std::string_view text) { return map_case(text, g_utf8_strup); }

std::u32string utf8_code_points(std::string_view text) {
  std::u32string out;
  for (const char *p = text.data(), *end = p + text.size(); p < end;) {
    std::size_t bad = 0;
    if (std::size_t n = utf8_sequence(p, end, bad)) {
      out.push_back(utf8_code_point(p, n));
      p += n;
    } else {
      // A failed read sets bad to at least 1, so the walk moves on even through malformed bytes.
      out.push_back(0xFFFD);
      p += bad;
    }
  }
  return out;
}

std::string utf8_from_code_points(std::u32string_view code_points) {
  std::string out;
  for (char32_t c : code_points)
    append_utf8(out, c);
  return out;
}

} // namespace tsl::platform
