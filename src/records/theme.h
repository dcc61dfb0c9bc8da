// Colour themes: the user's own themes are stored together as one JSON array.
#pragma once

#include "records/fields.h"

#include <optional>
#include <string>
#include <vector>

namespace tsl::records {

// Colours are kept as text and their syntax is not checked on reading. A new member also needs an
// entry in the table in theme.cpp, or it is neither read nor written.
struct ThemeColors {
  std::string bgPrimary;
  std::string bgSecondary;
  std::string bgTertiary;
  std::string bgHover;
  std::string textPrimary;
  std::string textSecondary;
  std::string textTertiary;
  std::string borderColor;
  std::string accentPrimary;
  std::string accentSecondary;
  std::string success;
  std::string warning;
  std::string error;
  std::string info;
  // Absent and null both read as unset, and unset is written as null.
  std::optional<std::string> shadowMd;
  std::optional<std::string> shadowLg;
  bool operator==(const ThemeColors &) const = default;
};

struct Theme {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  ThemeColors colors;
  // Unset is a third state: it compares unequal to false and is written back as null.
  std::optional<bool> isBuiltIn;
  // Both times are kept as given and are not parsed as dates.
  std::string createdAt;
  std::string updatedAt;
  bool operator==(const Theme &) const = default;
};

Result<void> read_value(ThemeColors &out, const Value &v);
Result<void> read_value(Theme &out, const Value &v);
void write_value(Writer &w, const ThemeColors &colors);
void write_value(Writer &w, const Theme &theme);

// The list of "themes.json" and of the "themes" argument.
Result<std::vector<Theme>> read_themes(std::string_view text);
Result<std::vector<Theme>> themes_from_value(const Value &v);
Result<Theme> theme_from_value(const Value &v);
std::string write_themes_pretty(const std::vector<Theme> &themes);
std::string write_themes_compact(const std::vector<Theme> &themes);

} // namespace tsl::records
