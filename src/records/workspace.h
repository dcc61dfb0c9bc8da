// A workspace: one dashboard tab with its canvas settings and its widgets, stored one per file.
#pragma once

#include "records/widget_action.h"

#include <optional>
#include <string>
#include <vector>

namespace tsl::records {

// The canvas settings of a workspace. Only the type is required by the struct; the optional
// members can tell "not given" from a value such as 0 or false.
struct DashboardLayout {
  std::string type;
  std::optional<uint32_t> gridSize;
  std::optional<bool> snapToGrid;
  std::optional<double> zoom;
  // An unset optional differs from a set one, so a layout without gridSize is not equal to one
  // whose gridSize is 0.
  bool operator==(const DashboardLayout &) const = default;
};

struct WidgetPosition {
  // The initialisers matter: a plain double left without one could hold an indeterminate number in
  // a default-initialised position.
  double x = 0;
  double y = 0;
  bool operator==(const WidgetPosition &) const = default;
};

// Shared with templates.
struct WidgetAppearance {
  std::string color;
  std::string backgroundColor;
  std::optional<std::string> borderColor;
  // Unsigned, so a negative number has no representation here.
  std::optional<uint32_t> borderWidth;
  std::optional<uint32_t> borderRadius;
  std::optional<std::string> icon;
  std::optional<uint32_t> fontSize;
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  bool operator==(const WidgetAppearance &) const = default;
};

struct Widget {
  std::string id;
  std::optional<std::string> name;
  WidgetAppearance appearance;
  // Optional here but not in WidgetTemplate, so code that handles both must check for it on a
  // widget.
  std::optional<WidgetAction> action;
  WidgetPosition position;
  std::optional<uint32_t> zIndex;
  // Free text rather than an enumeration, so the type itself admits any string.
  std::optional<std::string> status;
  std::optional<std::string> lastRun;
  std::optional<std::string> lastResult;
  std::optional<std::string> templateId;
  // Three states: unset, false and true. Testing the optional itself asks whether it is set, so a
  // stored false would pass such a test.
  std::optional<bool> monitoringEnabled;
  std::optional<bool> quickAccess;
  bool operator==(const Widget &) const = default;
};

struct Workspace {
  std::string id;
  std::string name;
  // Held by value, so copying a workspace copies its widgets, and their order counts when two
  // workspaces are compared.
  std::vector<Widget> widgets;
  DashboardLayout layout;
  std::optional<bool> monitoringDisabled;
  // Kept as text, so equality compares characters, not moments: two spellings of the same instant
  // differ.
  std::string createdAt;
  std::string updatedAt;
  bool operator==(const Workspace &) const = default;
};

// One overload for each record type, chosen by the type of the first argument.
Result<void> read_value(DashboardLayout &out, const Value &v);
Result<void> read_value(WidgetPosition &out, const Value &v);
Result<void> read_value(WidgetAppearance &out, const Value &v);
Result<void> read_value(Widget &out, const Value &v);
Result<void> read_value(Workspace &out, const Value &v);
void write_value(Writer &w, const DashboardLayout &layout);
void write_value(Writer &w, const WidgetPosition &position);
void write_value(Writer &w, const WidgetAppearance &appearance);
void write_value(Writer &w, const Widget &widget);
void write_value(Writer &w, const Workspace &workspace);

// The whole text of a workspace file.
Result<Workspace> read_workspace(std::string_view text);
// The parsed value of a command argument.
Result<Workspace> workspace_from_value(const Value &v);
Result<Widget> widget_from_value(const Value &v);
Result<WidgetAppearance> widget_appearance_from_value(const Value &v);
std::string write_workspace_pretty(const Workspace &workspace);
std::string write_workspace_compact(const Workspace &workspace);
// "[", the workspaces joined by ",", "]".
std::string write_workspaces_compact(const std::vector<Workspace> &workspaces);

} // namespace tsl::records
