/*
 * Holds the key tables of the workspace records and the read and write functions built on them.
 * Each record type has one table, used by both its read_value and its write_value, so the two
 * directions cannot disagree on a key. A workspace contains widgets and a layout, and a widget
 * contains an appearance and a position, so the tables nest as the structs do. The functions at
 * the end wrap this for whole texts and for already parsed values.
 */
#include "records/workspace.h"

namespace tsl::records {

namespace {

// Key and member are given separately, so renaming a member leaves the stored key alone, while
// changing the quoted text changes the format of existing files.
constexpr Field<DashboardLayout> layout_fields[] = {
    field<&DashboardLayout::type>("type"),
    field<&DashboardLayout::gridSize>("gridSize"),
    field<&DashboardLayout::snapToGrid>("snapToGrid"),
    field<&DashboardLayout::zoom>("zoom"),
};

constexpr Field<WidgetPosition> position_fields[] = {
    field<&WidgetPosition::x>("x"),
    field<&WidgetPosition::y>("y"),
};

// WidgetTemplate has a member of this type too, so a key changed here changes template files as
// well as workspace files.
constexpr Field<WidgetAppearance> appearance_fields[] = {
    field<&WidgetAppearance::color>("color"),
    field<&WidgetAppearance::backgroundColor>("backgroundColor"),
    field<&WidgetAppearance::borderColor>("borderColor"),
    field<&WidgetAppearance::borderWidth>("borderWidth"),
    field<&WidgetAppearance::borderRadius>("borderRadius"),
    field<&WidgetAppearance::icon>("icon"),
    field<&WidgetAppearance::fontSize>("fontSize"),
    field<&WidgetAppearance::width>("width"),
    field<&WidgetAppearance::height>("height"),
};

// A member of Widget without a row here would take part in comparison but be neither read nor
// written.
constexpr Field<Widget> widget_fields[] = {
    field<&Widget::id>("id"),
    field<&Widget::name>("name"),
    field<&Widget::appearance>("appearance"),
    field<&Widget::action>("action"),
    field<&Widget::position>("position"),
    field<&Widget::zIndex>("zIndex"),
    field<&Widget::status>("status"),
    field<&Widget::lastRun>("lastRun"),
    field<&Widget::lastResult>("lastResult"),
    field<&Widget::templateId>("templateId"),
    field<&Widget::monitoringEnabled>("monitoringEnabled"),
    field<&Widget::quickAccess>("quickAccess"),
};

// The "widgets" and "layout" rows hold records with tables of their own, so a change to those
// tables changes the workspace file too.
constexpr Field<Workspace> workspace_fields[] = {
    field<&Workspace::id>("id"),
    field<&Workspace::name>("name"),
    field<&Workspace::widgets>("widgets"),
    field<&Workspace::layout>("layout"),
    field<&Workspace::monitoringDisabled>("monitoringDisabled"),
    field<&Workspace::createdAt>("createdAt"),
    field<&Workspace::updatedAt>("updatedAt"),
};

} // namespace

Result<void> read_value(DashboardLayout &out, const Value &v) {
  return read_record<DashboardLayout>(out, v, layout_fields, "DashboardLayout");
}
Result<void> read_value(WidgetPosition &out, const Value &v) {
  return read_record<WidgetPosition>(out, v, position_fields, "WidgetPosition");
}
Result<void> read_value(WidgetAppearance &out, const Value &v) {
  return read_record<WidgetAppearance>(out, v, appearance_fields, "WidgetAppearance");
}
Result<void> read_value(Widget &out, const Value &v) {
  return read_record<Widget>(out, v, widget_fields, "Widget");
}
Result<void> read_value(Workspace &out, const Value &v) {
  return read_record<Workspace>(out, v, workspace_fields, "Workspace");
}

void write_value(Writer &w, const DashboardLayout &layout) {
  write_record<DashboardLayout>(w, layout, layout_fields);
}
void write_value(Writer &w, const WidgetPosition &position) {
  write_record<WidgetPosition>(w, position, position_fields);
}
void write_value(Writer &w, const WidgetAppearance &appearance) {
  write_record<WidgetAppearance>(w, appearance, appearance_fields);
}
void write_value(Writer &w, const Widget &widget) {
  write_record<Widget>(w, widget, widget_fields);
}
void write_value(Writer &w, const Workspace &workspace) {
  write_record<Workspace>(w, workspace, workspace_fields);
}

// Also the converter read_workspace hands to read_text, so a file and a command argument are held
// to the same rules.
Result<Workspace> workspace_from_value(const Value &v) { return from_value<Workspace>(v); }
Result<Widget> widget_from_value(const Value &v) { return from_value<Widget>(v); }
Result<WidgetAppearance> widget_appearance_from_value(const Value &v) {
  return from_value<WidgetAppearance>(v);
}

Result<Workspace> read_workspace(std::string_view text) {
  return read_text<Workspace>(text, workspace_from_value);
}

// Differs from the compact form only in the style passed on; keys and values come from the same
// table.
std::string write_workspace_pretty(const Workspace &workspace) {
  return write_text(workspace, Writer::Style::Pretty);
}

std::string write_workspace_compact(const Workspace &workspace) {
  return write_text(workspace, Writer::Style::Compact);
}

// An empty list gives "[]", since the brackets do not depend on there being a workspace.
std::string write_workspaces_compact(const std::vector<Workspace> &workspaces) {
  return write_text(workspaces, Writer::Style::Compact);
}

} // namespace tsl::records
