/*
 * Converts preferences between JSON and records through two member tables, whose order is both the
 * writing order and the positions of the array form. Text is parsed first, then a default record
 * is filled member by member, with the anchor read as a nested record. The edge stays plain text
 * in the record and becomes an enum value only in parse_anchor_edge.
 */
#include "records/preferences.h"

namespace tsl::records {

namespace {

using P = UserPreferences;
using AP = AnchorPreferences;

// An empty object reads as the default anchor, but a null member is refused.
constexpr Field<AP> anchor_fields[] = {
    defaulted_field<&AP::show>("show"),
    defaulted_field<&AP::edge>("edge"),
    defaulted_field<&AP::positionPercent>("positionPercent"),
    defaulted_field<&AP::color>("color"),
    defaulted_field<&AP::width>("width"),
    defaulted_field<&AP::height>("height"),
};

// The plain field entries other than lastUpdateCheck are required, even though the record gives
// them starting values. The array form needs at least six elements, up to lastUpdateCheck (null if
// unset); the rest may be left off.
constexpr Field<P> preferences_fields[] = {
    defaulted_field<&P::firstLaunch>("firstLaunch"),
    field<&P::autoStartMonitors>("autoStartMonitors"),
    defaulted_field<&P::anchor>("anchor"),
    field<&P::showConsole>("showConsole"),
    field<&P::checkForUpdatesAutomatically>("checkForUpdatesAutomatically"),
    field<&P::lastUpdateCheck>("lastUpdateCheck"),
    defaulted_field<&P::workspacesOrder>("workspacesOrder"),
    defaulted_field<&P::workspacesHidden>("workspacesHidden"),
    defaulted_field<&P::templatesOrder>("templatesOrder"),
    defaulted_field<&P::quickAccessOrder>("quickAccessOrder"),
    defaulted_field<&P::helpTooltipsShown>("helpTooltipsShown"),
};

struct EdgeName {
  std::string_view text;
  AnchorEdge edge;
};
// "top" needs no entry because parse_anchor_edge starts from it.
constexpr EdgeName edge_names[] = {
    {"bottom", AnchorEdge::Bottom}, {"left", AnchorEdge::Left}, {"right", AnchorEdge::Right}};

} // namespace

// The value indexes the names, so their order must follow AnchorEdge.
std::string_view anchor_edge_name(AnchorEdge edge) {
  constexpr std::string_view names[] = {"Top", "Bottom", "Left", "Right"};
  return names[static_cast<std::size_t>(edge)];
}

AnchorGeometry parse_anchor_edge(const AnchorPreferences &anchor) {
  // The match is case-sensitive: "Left" finds no entry and stays Top.
  AnchorGeometry g{anchor.positionPercent, anchor.width, anchor.height, AnchorEdge::Top};
  for (const auto &e : edge_names)
    if (e.text == anchor.edge)
      g.edge = e.edge;
  return g;
}

Result<void> read_value(AnchorPreferences &out, const Value &v) {
  return read_record<AP>(out, v, anchor_fields, "AnchorPreferences");
}
// Members are written straight into out, so a failed read can leave it partly filled;
// preferences_from_value drops such a record.
Result<void> read_value(UserPreferences &out, const Value &v) {
  return read_record<P>(out, v, preferences_fields, "UserPreferences");
}
void write_value(Writer &w, const AnchorPreferences &anchor) {
  write_record<AP>(w, anchor, anchor_fields);
}
void write_value(Writer &w, const UserPreferences &preferences) {
  write_record<P>(w, preferences, preferences_fields);
}

Result<UserPreferences> preferences_from_value(const Value &v) {
  return from_value<UserPreferences>(v);
}

Result<UserPreferences> read_user_preferences(std::string_view text) {
  return read_text<UserPreferences>(text, preferences_from_value);
}

std::string write_preferences_pretty(const UserPreferences &preferences) {
  return write_text(preferences, Writer::Style::Pretty);
}

std::string write_preferences_compact(const UserPreferences &preferences) {
  return write_text(preferences, Writer::Style::Compact);
}

} // namespace tsl::records
