/*
 * Converts themes between JSON and records, singly or as a list. A list goes through the generic
 * vector reader, which calls the Theme overload for each element, and that in turn reads the
 * nested colours. The first fault ends the whole read, so one bad theme means no list is returned.
 */
#include "records/theme.h"

namespace tsl::records {

namespace {

// Fourteen colours are required and the two shadows are optional by their type. The array form
// needs all sixteen elements, with null for an unset shadow.
constexpr Field<ThemeColors> colors_fields[] = {
    field<&ThemeColors::bgPrimary>("bgPrimary"),
    field<&ThemeColors::bgSecondary>("bgSecondary"),
    field<&ThemeColors::bgTertiary>("bgTertiary"),
    field<&ThemeColors::bgHover>("bgHover"),
    field<&ThemeColors::textPrimary>("textPrimary"),
    field<&ThemeColors::textSecondary>("textSecondary"),
    field<&ThemeColors::textTertiary>("textTertiary"),
    field<&ThemeColors::borderColor>("borderColor"),
    field<&ThemeColors::accentPrimary>("accentPrimary"),
    field<&ThemeColors::accentSecondary>("accentSecondary"),
    field<&ThemeColors::success>("success"),
    field<&ThemeColors::warning>("warning"),
    field<&ThemeColors::error>("error"),
    field<&ThemeColors::info>("info"),
    field<&ThemeColors::shadowMd>("shadowMd"),
    field<&ThemeColors::shadowLg>("shadowLg"),
};

// Nothing here is defaulted, so an object must give every member except description and isBuiltIn.
constexpr Field<Theme> theme_fields[] = {
    field<&Theme::id>("id"),
    field<&Theme::name>("name"),
    field<&Theme::description>("description"),
    field<&Theme::colors>("colors"),
    field<&Theme::isBuiltIn>("isBuiltIn"),
    field<&Theme::createdAt>("createdAt"),
    field<&Theme::updatedAt>("updatedAt"),
};

} // namespace

Result<void> read_value(ThemeColors &out, const Value &v) {
  return read_record<ThemeColors>(out, v, colors_fields, "ThemeColors");
}
Result<void> read_value(Theme &out, const Value &v) {
  return read_record<Theme>(out, v, theme_fields, "Theme");
}
void write_value(Writer &w, const ThemeColors &colors) {
  write_record<ThemeColors>(w, colors, colors_fields);
}
void write_value(Writer &w, const Theme &theme) { write_record<Theme>(w, theme, theme_fields); }

// A single theme object is refused here, since the list reader accepts only an array.
Result<std::vector<Theme>> themes_from_value(const Value &v) {
  return from_value<std::vector<Theme>>(v);
}
Result<Theme> theme_from_value(const Value &v) { return from_value<Theme>(v); }

Result<std::vector<Theme>> read_themes(std::string_view text) {
  return read_text<std::vector<Theme>>(text, themes_from_value);
}

// An empty list is written as an empty array, which reads back as an empty list.
std::string write_themes_pretty(const std::vector<Theme> &themes) {
  return write_text(themes, Writer::Style::Pretty);
}

std::string write_themes_compact(const std::vector<Theme> &themes) {
  return write_text(themes, Writer::Style::Compact);
}

} // namespace tsl::records
