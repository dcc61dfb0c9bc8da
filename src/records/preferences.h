// The user's preferences with the anchor bar's settings. A default-constructed record is
// UserPreferences::default: every member the file may leave out starts at its default.
#pragma once

#include "records/fields.h"

#include <optional>
#include <string>
#include <vector>

namespace tsl::records {

struct AnchorPreferences {
  bool show = true;
  std::string edge = "top";
  double positionPercent = 0.9;
  std::string color;
  double width = 30.0;
  double height = 3.0;
  bool operator==(const AnchorPreferences &) const = default;
};

struct UserPreferences {
  bool firstLaunch = true;
  bool autoStartMonitors = true;
  AnchorPreferences anchor;
  bool showConsole = false;
  bool checkForUpdatesAutomatically = true;
  std::optional<std::string> lastUpdateCheck;
  std::vector<std::string> workspacesOrder;
  std::vector<std::string> workspacesHidden;
  std::vector<std::string> templatesOrder;
  std::vector<std::string> quickAccessOrder;
  std::vector<std::string> helpTooltipsShown;
  bool operator==(const UserPreferences &) const = default;
};

enum class AnchorEdge : uint8_t { Top, Bottom, Left, Right };

// "Top", "Bottom", "Left" or "Right", for diagnostics.
std::string_view anchor_edge_name(AnchorEdge edge);

struct AnchorGeometry {
  double positionPercent = 0.9;
  double width = 30.0;
  double height = 3.0;
  AnchorEdge edge = AnchorEdge::Top;
  bool operator==(const AnchorGeometry &) const = default;
};

// "bottom", "left" and "right" exactly; every other text is the top edge.
AnchorGeometry parse_anchor_edge(const AnchorPreferences &anchor);

Result<void> read_value(AnchorPreferences &out, const Value &v);
Result<void> read_value(UserPreferences &out, const Value &v);
void write_value(Writer &w, const AnchorPreferences &anchor);
void write_value(Writer &w, const UserPreferences &preferences);

Result<UserPreferences> read_user_preferences(std::string_view text);
Result<UserPreferences> preferences_from_value(const Value &v);
std::string write_preferences_pretty(const UserPreferences &preferences);
std::string write_preferences_compact(const UserPreferences &preferences);

} // namespace tsl::records
