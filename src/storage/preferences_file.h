// The preferences file as the native side uses it: the anchor bar and quick-access commands read
// the stored preferences and write them back whole.
#pragma once

#include "core/app.h"
#include "core/result.h"
#include "records/preferences.h"

namespace tsl::storage {

// The stored preferences. A missing or unparsable file gives the defaults; a file that exists but
// cannot be read is an error ("Failed to read preferences file: " + cause).
Result<records::UserPreferences> load_preferences(const App &app);

// Replaces the whole file with the record.
Result<void> write_preferences(const App &app, const records::UserPreferences &preferences);

// The stored anchor's geometry; the defaults' when the preferences cannot be loaded.
records::AnchorGeometry load_anchor_geometry(const App &app);

} // namespace tsl::storage
