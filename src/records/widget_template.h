// A reusable widget design, stored one per file: a name, a look and an action.
#pragma once

#include "records/workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace tsl::records {

struct WidgetTemplate {
  std::string id;
  std::string slug;
  std::string name;
  std::optional<std::string> description;
  WidgetAppearance appearance;
  WidgetAction action;
  std::optional<std::string> category;
  std::optional<std::vector<std::string>> tags;
  std::string createdAt;
  std::string updatedAt;
  bool operator==(const WidgetTemplate &) const = default;
};

// The member a key names (0 to 9 in declared order), or nullopt for a key that is no member.
std::optional<std::size_t> widget_template_field_index(std::string_view key);

Result<void> read_value(WidgetTemplate &out, const Value &v);
void write_value(Writer &w, const WidgetTemplate &t);

Result<WidgetTemplate> read_widget_template(std::string_view text);
Result<WidgetTemplate> widget_template_from_value(const Value &v);
std::string write_widget_template_pretty(const WidgetTemplate &t);
std::string write_widget_template_compact(const WidgetTemplate &t);
std::string write_widget_templates_compact(const std::vector<WidgetTemplate> &templates);

} // namespace tsl::records
