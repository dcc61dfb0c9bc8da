/*
 * Answers the template commands by passing one RecordKind description to the shared record
 * functions. A handler takes its arguments from the context, calls the matching load, save or
 * delete, and returns compact JSON text, a path or the null answer. The templates live in their
 * files alone, so each command works on what is on disk at that moment.
 */
#include "records/widget_template.h"
#include "storage/command_parts.h"
#include "storage/record_files.h"

namespace tsl::storage {

namespace {

using commands::Context;
using records::WidgetTemplate;

// By name, byte for byte.
bool by_name(const WidgetTemplate &a, const WidgetTemplate &b) { return a.name < b.name; }

// Filled by position, in the order of RecordKind's fields. The four messages have the same type,
// so two swapped ones would still compile. The false means that a template file left out of the
// listing is not logged, unlike a workspace file.
constexpr RecordKind<WidgetTemplate> kind{templates_dir,
                                          template_file_path,
                                          records::read_widget_template,
                                          records::write_widget_template_pretty,
                                          "Failed to read template file: ",
                                          "Failed to parse template: ",
                                          "Failed to write template file: ",
                                          "Failed to delete template file: ",
                                          false,
                                          by_name};

// A file that cannot be read or parsed costs the list just that entry. Sorting by bytes puts "Zoo"
// before "apple", as capitals come first.
Result<std::string> load_templates(Context &c) {
  auto list = load_records(c.app, kind);
  if (!list)
    return std::move(list).take_error();
  return records::write_widget_templates_compact(*list);
}

// Unlike the listing, this fails when the one file asked for cannot be read or parsed.
Result<std::string> load_template(Context &c) {
  auto id = c.args.system_text("id");
  if (!id)
    return std::move(id).take_error();
  auto record = load_record(c.app, kind, *id);
  if (!record)
    return std::move(record).take_error();
  return records::write_widget_template_compact(*record);
}

// The file is chosen by the record's id, not its name: a renamed template goes back to its own
// file, while a new id goes to the file for that id.
Result<std::string> save_template(Context &c) {
  auto record = c.args.record("template", records::widget_template_from_value);
  if (!record)
    return std::move(record).take_error();
  auto saved = save_record(c.app, kind, *record);
  if (!saved)
    return std::move(saved).take_error();
  return null_answer();
}

// Deleting a template whose file does not exist succeeds, so the command can be repeated.
Result<std::string> delete_template(Context &c) {
  auto id = c.args.system_text("id");
  if (!id)
    return std::move(id).take_error();
  auto deleted = delete_record(c.app, kind, *id);
  if (!deleted)
    return std::move(deleted).take_error();
  return null_answer();
}

Result<std::string> get_templates_directory(Context &c) {
  auto dir = templates_dir(c.app);
  if (!dir)
    return std::move(dir).take_error();
  return path_answer(*dir);
}

} // namespace

std::vector<commands::Command> template_commands() {
  using commands::Run;
  return {
      {"load_templates", Run::Sync, load_templates},
      {"load_template", Run::Sync, load_template},
      {"save_template", Run::Sync, save_template},
      {"delete_template", Run::Sync, delete_template},
      {"get_templates_directory", Run::Sync, get_templates_directory},
  };
}

} // namespace tsl::storage
