#include "records/workspace.h"
#include "storage/command_parts.h"
#include "storage/record_files.h"

namespace tsl::storage {

namespace {

using commands::Context;
using records::Workspace;

// Newest first.
bool newer(const Workspace &a, const Workspace &b) { return a.createdAt > b.createdAt; }

constexpr RecordKind<Workspace> kind{workspaces_dir,
                                     workspace_file_path,
                                     records::read_workspace,
                                     records::write_workspace_pretty,
                                     "Failed to read workspace file: ",
                                     "Failed to parse workspace: ",
                                     "Failed to write workspace file: ",
                                     "Failed to delete workspace file: ",
                                     true,
                                     newer};

Result<std::string> load_workspaces(Context &c) {
  auto list = load_records(c.app, kind);
  if (!list)
    return std::move(list).take_error();
  return records::write_workspaces_compact(*list);
}

Result<std::string> load_workspace(Context &c) {
  auto id = c.args.system_text("id");
  if (!id)
    return std::move(id).take_error();
  auto workspace = load_record(c.app, kind, *id);
  if (!workspace)
    return std::move(workspace).take_error();
  return records::write_workspace_compact(*workspace);
}

Result<std::string> save_workspace(Context &c) {
  auto workspace = c.args.record("workspace", records::workspace_from_value);
  if (!workspace)
    return std::move(workspace).take_error();
  auto saved = save_record(c.app, kind, *workspace);
  if (!saved)
    return std::move(saved).take_error();
  return null_answer();
}

Result<std::string> delete_workspace(Context &c) {
  auto id = c.args.system_text("id");
  if (!id)
    return std::move(id).take_error();
  auto deleted = delete_record(c.app, kind, *id);
  if (!deleted)
    return std::move(deleted).take_error();
  return null_answer();
}

Result<std::string> get_workspaces_directory(Context &c) {
  auto dir = workspaces_dir(c.app);
  if (!dir)
    return std::move(dir).take_error();
  return path_answer(*dir);
}

} // namespace

std::vector<commands::Command> workspace_commands() {
  using commands::Run;
  // Off the event loop, which draws the windows: a save of a large workspace (read, check, write,
  // flush to disk) held a frame of the page that asked for it. In order, so that a load or a
  // delete sees every save asked for before it.
  return {
      {"load_workspaces", Run::InOrder, load_workspaces},
      {"load_workspace", Run::InOrder, load_workspace},
      {"save_workspace", Run::InOrder, save_workspace},
      {"delete_workspace", Run::InOrder, delete_workspace},
      {"get_workspaces_directory", Run::Sync, get_workspaces_directory},
  };
}

} // namespace tsl::storage
