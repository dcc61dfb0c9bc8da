/*
 * Loads and saves the user preferences, for native callers and for the two commands at the end.
 * Loading falls back to defaults when there is no usable record but reports a file that cannot be
 * read. Saving first sets an unreadable old file aside, then replaces the whole file. The commands
 * add only argument parsing and the answer text.
 */
#include "storage/preferences_file.h"

#include "storage/command_parts.h"
#include "storage/file_io.h"
#include "storage/kept_files.h"
#include "storage/paths.h"

namespace tsl::storage {

using records::UserPreferences;

Result<UserPreferences> load_preferences(const App &app) {
  auto file = preferences_path(app);
  if (!file)
    return std::move(file).take_error();
  // A path whose status cannot be read also lands here and gives the defaults, not an error.
  if (!path_exists(*file))
    return UserPreferences{};
  auto text = read_text_file(*file);
  if (!text)
    return failed("Failed to read preferences file: ", text.error());
  // An unparsable file reads as a missing one; the pages write the defaults back at once, and
  // that save keeps the file aside.
  auto preferences = records::read_user_preferences(*text);
  if (!preferences)
    return UserPreferences{};
  return preferences;
}

Result<void> write_preferences(const App &app, const UserPreferences &preferences) {
  auto file = preferences_path(app);
  if (!file)
    return std::move(file).take_error();
  // Must come before the write, which would otherwise replace the old bytes. If the file cannot be
  // set aside, nothing is written.
  auto kept = keep_if_unreadable(*file, records::read_user_preferences);
  if (!kept)
    return failed("Failed to write preferences file: ", kept.error());
  auto written = write_text_file(*file, records::write_preferences_pretty(preferences));
  if (!written)
    return failed("Failed to write preferences file: ", written.error());
  return {};
}

records::AnchorGeometry load_anchor_geometry(const App &app) {
  auto preferences = load_preferences(app);
  // Any load failure is dropped here and the default anchor used, so callers have no error to
  // handle.
  return records::parse_anchor_edge(preferences ? preferences->anchor : UserPreferences{}.anchor);
}

namespace {

using commands::Context;

Result<std::string> load_preferences_command(Context &c) {
  auto preferences = load_preferences(c.app);
  if (!preferences)
    return std::move(preferences).take_error();
  // The answer is written from the record, not copied from the file, so a missing file still
  // answers with a full set of defaults.
  return records::write_preferences_compact(*preferences);
}

Result<std::string> save_preferences_command(Context &c) {
  // Parsed before anything on disk is touched, so a bad argument leaves the stored file as it was.
  auto preferences = c.args.record("preferences", records::preferences_from_value);
  if (!preferences)
    return std::move(preferences).take_error();
  auto written = write_preferences(c.app, std::move(preferences).value());
  if (!written)
    return std::move(written).take_error();
  return null_answer();
}

} // namespace

std::vector<commands::Command> preference_commands() {
  using commands::Run;
  return {
      {"load_preferences", Run::Sync, load_preferences_command},
      {"save_preferences", Run::Sync, save_preferences_command},
  };
}

} // namespace tsl::storage
