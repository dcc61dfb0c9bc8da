/*
 * Answers the commands that load and save the custom themes and the id of the active theme, which
 * live in two separate files. Loading goes through the readers in theme_files, which also supply
 * the defaults for a missing file. Saving is done here, in a fixed order: take the argument, find
 * the path, let keep_if_unreadable deal with the present file, then write.
 */
#include "records/theme.h"
#include "storage/command_parts.h"
#include "storage/file_io.h"
#include "storage/kept_files.h"
#include "storage/paths.h"
#include "storage/theme_files.h"

namespace tsl::storage {

namespace {

using commands::Context;

Result<std::string> load_themes(Context &c) {
  auto themes = read_stored_themes(c.app);
  if (!themes)
    return std::move(themes).take_error();
  return records::write_themes_compact(*themes);
}

// The list given replaces the stored one, so a theme missing from it is gone from the file
// afterwards.
Result<std::string> save_themes(Context &c) {
  auto themes = c.args.record("themes", records::themes_from_value);
  if (!themes)
    return std::move(themes).take_error();
  auto file = themes_file_path(c.app);
  if (!file)
    return std::move(file).take_error();
  // Given the parser that read_stored_themes uses, so a file that loads there also counts as
  // readable here. A failure ends the save before the write.
  auto kept = keep_if_unreadable(*file, records::read_themes);
  if (!kept)
    return failed("Failed to write themes file: ", kept.error());
  auto written = write_text_file(*file, records::write_themes_pretty(*themes));
  if (!written)
    return failed("Failed to write themes file: ", written.error());
  return null_answer();
}

Result<std::string> load_active_theme(Context &c) {
  auto id = read_active_theme_id(c.app);
  if (!id)
    return std::move(id).take_error();
  return text_answer(*id);
}

Result<std::string> save_active_theme(Context &c) {
  auto id = c.args.system_text("themeId");
  if (!id)
    return std::move(id).take_error();
  auto file = active_theme_path(c.app);
  if (!file)
    return std::move(file).take_error();
  // No parser is passed, since this file holds a bare id and not JSON.
  auto kept = keep_if_unreadable(*file);
  if (!kept)
    return failed("Failed to write active theme file: ", kept.error());
  // The id is written as it came; white space around it is dropped on reading, by
  // read_active_theme_id.
  auto written = write_text_file(*file, *id);
  if (!written)
    return failed("Failed to write active theme file: ", written.error());
  return null_answer();
}

Result<std::string> get_themes_directory(Context &c) {
  auto dir = themes_dir(c.app);
  if (!dir)
    return std::move(dir).take_error();
  return path_answer(*dir);
}

} // namespace

std::vector<commands::Command> theme_commands() {
  using commands::Run;
  return {
      {"load_themes", Run::Sync, load_themes},
      {"save_themes", Run::Sync, save_themes},
      {"get_themes_directory", Run::Sync, get_themes_directory},
      {"load_active_theme", Run::Sync, load_active_theme},
      {"save_active_theme", Run::Sync, save_active_theme},
  };
}

} // namespace tsl::storage
