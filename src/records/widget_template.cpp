/*
 * Maps widget templates to and from JSON through one table that pairs keys with members.
 * read_value and write_value both work from that table, so the two directions share the same keys.
 * Text goes through read_text with widget_template_from_value as its converter, so a template in a
 * file and one passed as a value take the same path.
 */
#include "records/widget_template.h"

namespace tsl::records {

namespace {

// A row's position is the number widget_template_field_index returns, so moving or inserting a row
// shifts the indexes after it.
constexpr Field<WidgetTemplate> template_fields[] = {
    field<&WidgetTemplate::id>("id"),
    field<&WidgetTemplate::slug>("slug"),
    field<&WidgetTemplate::name>("name"),
    field<&WidgetTemplate::description>("description"),
    field<&WidgetTemplate::appearance>("appearance"),
    field<&WidgetTemplate::action>("action"),
    field<&WidgetTemplate::category>("category"),
    field<&WidgetTemplate::tags>("tags"),
    field<&WidgetTemplate::createdAt>("createdAt"),
    field<&WidgetTemplate::updatedAt>("updatedAt"),
};

} // namespace

std::optional<std::size_t> widget_template_field_index(std::string_view key) {
  // The match is exact, case included: "createdAt" gives 8, "createdat" gives nullopt.
  for (std::size_t i = 0; i < std::size(template_fields); ++i)
    if (template_fields[i].key == key)
      return i;
  return std::nullopt;
}

Result<void> read_value(WidgetTemplate &out, const Value &v) {
  return read_record<WidgetTemplate>(out, v, template_fields, "WidgetTemplate");
}

void write_value(Writer &w, const WidgetTemplate &t) {
  write_record<WidgetTemplate>(w, t, template_fields);
}

Result<WidgetTemplate> widget_template_from_value(const Value &v) {
  return from_value<WidgetTemplate>(v);
}

Result<WidgetTemplate> read_widget_template(std::string_view text) {
  return read_text<WidgetTemplate>(text, widget_template_from_value);
}

std::string write_widget_template_pretty(const WidgetTemplate &t) {
  return write_text(t, Writer::Style::Pretty);
}

std::string write_widget_template_compact(const WidgetTemplate &t) {
  return write_text(t, Writer::Style::Compact);
}

std::string write_widget_templates_compact(const std::vector<WidgetTemplate> &templates) {
  return write_text(templates, Writer::Style::Compact);
}

} // namespace tsl::records
