#include "main_window/window_commands.h"

#include "json/writer.h"

namespace tsl::main_window {

namespace {

// Runs on a task thread, which the open dialog blocks; the windows stay usable meanwhile.
Result<std::string> select_file(commands::Context &c) {
  auto path = c.app.choose_file("Select File");
  if (!path)
    return fail("No file selected");
  std::string out;
  json::append_quoted(out, *path);
  return out;
}

} // namespace

std::vector<commands::Command> file_picker_commands() {
  return {{"select_file", commands::Run::Async, select_file}};
}

} // namespace tsl::main_window
