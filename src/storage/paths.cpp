/*
 * Works out where each stored file lives and creates the directories on the way. Everything starts
 * from app_data_dir; record_dir adds a subdirectory for workspaces, templates or themes, while
 * in_data_dir places a file directly in the base. Record ids become file names only through
 * record_file, which checks them first. Functions that return a file path create directories but
 * not the file itself.
 */
#include "storage/paths.h"

#include "storage/file_io.h"

#include <cerrno>
#include <system_error>

namespace tsl::storage {

namespace {

// Creates the directory with its missing parents when its status cannot be read; whatever
// already stands there is used as it is.
Result<void> ensure_directory(const path &dir, std::string_view prefix) {
  if (path_exists(dir))
    return {};
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // An error counts only if no directory stands there afterwards, so one created by another
  // process in the meantime is accepted.
  if (ec && !std::filesystem::is_directory(dir))
    return fail(std::string(prefix) + os_error_text(ec.value()));
  return {};
}

Result<path> record_dir(const App &app, const char *name, const char *prefix) {
  auto base = app_data_dir(app);
  if (!base)
    return base;
  path dir = *base / name;
  auto made = ensure_directory(dir, prefix);
  // The failure moves from a Result<void> to a Result<path>, so only its error can be passed on.
  if (!made)
    return std::move(made).take_error();
  return dir;
}

bool plain_file_name(std::string_view id) {
  if (id.empty() || id == "." || id == "..")
    return false;
  // The length 4 is needed: without it the view would end at the NUL and that character would not
  // be looked for.
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Takes the directory as a Result so that callers can pass theirs straight in; a failed directory
// is reported ahead of a bad id.
Result<path> record_file(Result<path> dir, std::string_view id, const char *what) {
  if (!dir)
    return dir;
  if (!plain_file_name(id))
    return fail(std::string("Invalid ") + what + " id: " + std::string(id));
  // Appended to the whole id, so "a.b" gives "a.b.json"; replacing the extension would give
  // "a.json" and let different ids share a file.
  return *dir / (std::string(id) + ".json");
}

Result<path> in_data_dir(const App &app, const char *name) {
  auto base = app_data_dir(app);
  if (!base)
    return base;
  auto made = ensure_directory(*base, "Failed to create app data directory: ");
  if (!made)
    return std::move(made).take_error();
  return *base / name;
}

} // namespace

Result<path> app_data_dir(const App &app) {
  auto dir = app.data_dir();
  if (!dir)
    return fail("Failed to get app data directory: " + dir.error());
  return dir;
}

Result<path> workspaces_dir(const App &app) {
  return record_dir(app, "workspaces", "Failed to create workspaces directory: ");
}
Result<path> templates_dir(const App &app) {
  return record_dir(app, "templates", "Failed to create templates directory: ");
}
Result<path> themes_dir(const App &app) {
  return record_dir(app, "themes", "Failed to create themes directory: ");
}

Result<path> workspace_file_path(const App &app, std::string_view id) {
  return record_file(workspaces_dir(app), id, "workspace");
}
Result<path> template_file_path(const App &app, std::string_view id) {
  return record_file(templates_dir(app), id, "template");
}

Result<path> themes_file_path(const App &app) {
  auto dir = themes_dir(app);
  if (!dir)
    return dir;
  return *dir / "themes.json";
}
Result<path> active_theme_path(const App &app) {
  auto dir = themes_dir(app);
  if (!dir)
    return dir;
  return *dir / "active-theme.txt";
}

Result<path> preferences_path(const App &app) { return in_data_dir(app, "preferences.json"); }
Result<path> stats_path(const App &app) { return in_data_dir(app, "stats.json"); }

} // namespace tsl::storage
