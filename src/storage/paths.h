// Where the record files live under the application data directory. Nothing is remembered:
// every call asks for the data directory again and creates what is missing.
#pragma once

#include "core/app.h"
#include "core/result.h"

#include <filesystem>
#include <string_view>

namespace tsl::storage {

using std::filesystem::path;

// The application data directory, or "Failed to get app data directory: " + the cause.
Result<path> app_data_dir(const App &app);

Result<path> workspaces_dir(const App &app);
Result<path> templates_dir(const App &app);
Result<path> themes_dir(const App &app);

// The id followed by ".json" in its directory. An id that would not make a plain file name there
// (empty, ".", "..", or holding '/', '\\', ':' or NUL) is refused before any file is touched.
Result<path> workspace_file_path(const App &app, std::string_view id);
Result<path> template_file_path(const App &app, std::string_view id);

Result<path> themes_file_path(const App &app);
Result<path> active_theme_path(const App &app);

// Directly in the data directory, which is created when missing.
Result<path> preferences_path(const App &app);
Result<path> stats_path(const App &app);

} // namespace tsl::storage
