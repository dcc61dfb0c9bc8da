/*
 * Reads the stored themes and the active theme's id, giving a default when the file does not exist
 * and an error when it exists but cannot be read. The id is plain text, so it is trimmed here by
 * whole code points, which takes off Unicode spaces as well as ASCII ones.
 */
#include "storage/theme_files.h"

#include "storage/command_parts.h"
#include "storage/file_io.h"
#include "storage/paths.h"

namespace tsl::storage {

namespace {

// Code points with the Unicode White_Space property.
bool is_white_space(uint32_t cp) {
  // The range ends at 0x200A, so the zero width space 0x200B is kept as part of the text.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Decodes the valid UTF-8 code point that starts at i, giving its length.
uint32_t decode_at(std::string_view s, std::size_t i, std::size_t &len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80)
    return len = 1, c;
  // The lead byte alone decides the length, so i must be at the start of a sequence. Example: E3
  // 80 80 gives length 3 and 0x3000, the ideographic space.
  if (c < 0xE0)
    return len = 2, ((c & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  if (c < 0xF0)
    return len = 3, ((c & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  len = 4;
  return ((c & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
}

std::string trim_white_space(std::string_view s) {
  std::size_t start = 0, end = s.size();
  while (start < end) {
    std::size_t len;
    if (!is_white_space(decode_at(s, start, len)))
      break;
    start += len;
  }
  // Going backwards, the last code point's start has to be found first, by stepping over
  // continuation bytes (10xxxxxx). Text of white space alone has start equal to end by now and
  // gives an empty string.
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80)
      --begin;
    std::size_t len;
    if (!is_white_space(decode_at(s, begin, len)))
      break;
    end = begin;
  }
  return std::string(s.substr(start, end - start));
}

} // namespace

Result<std::vector<records::Theme>> read_stored_themes(const App &app) {
  auto file = themes_file_path(app);
  if (!file)
    return std::move(file).take_error();
  if (!path_exists(*file))
    return std::vector<records::Theme>{};
  auto text = read_text_file(*file);
  if (!text)
    return failed("Failed to read themes file: ", text.error());
  auto themes = records::read_themes(*text);
  if (!themes)
    return failed("Failed to parse themes: ", themes.error());
  return themes;
}

Result<std::string> read_active_theme_id(const App &app) {
  auto file = active_theme_path(app);
  if (!file)
    return std::move(file).take_error();
  // The default covers a missing file, not an empty one, which gives an empty id.
  if (!path_exists(*file))
    return std::string("theme-light");
  auto text = read_text_file(*file);
  if (!text)
    return failed("Failed to read active theme file: ", text.error());
  return trim_white_space(*text);
}

} // namespace tsl::storage
