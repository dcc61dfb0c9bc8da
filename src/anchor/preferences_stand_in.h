// Stand-in for the records and storage preferences API until that work is merged: the same names
// and signatures, reduced to the anchor settings these commands use. Other members of the stored
// document are kept unchanged when it is written back.
#pragma once

#include "core/app.h"
#include "core/result.h"
#include "json/value.h"

#include <cstdint>
#include <string>

namespace tsl::records {

struct AnchorPreferences {
  bool show = true;
  std::string edge = "top";
  double positionPercent = 0.9;
  std::string color;
  double width = 30.0;
  double height = 3.0;
};

struct UserPreferences {
  AnchorPreferences anchor;
  json::Value document = json::Value::object(); // the whole stored object, for the write-back
};

enum class AnchorEdge : uint8_t { Top, Bottom, Left, Right };

struct AnchorGeometry {
  double positionPercent = 0.9;
  double width = 30.0;
  double height = 3.0;
  AnchorEdge edge = AnchorEdge::Top;
};

AnchorGeometry parse_anchor_edge(const AnchorPreferences &anchor);

} // namespace tsl::records

namespace tsl::storage {

// Missing or unparsable file: the defaults; a file that cannot be read: the error.
Result<records::UserPreferences> load_preferences(const App &app);
Result<void> write_preferences(const App &app, records::UserPreferences preferences);

} // namespace tsl::storage
