/*
 * Builds one vector of commands from a local greeting command and the lists returned by the
 * storage, window, file-picker, action, anchor and quick-access modules. The vector is made anew
 * on each call, with the greeting first.
 */
#include "program/command_table.h"

#include "actions/actions.h"
#include "anchor/anchor_commands.h"
#include "main_window/window_commands.h"
#include "quick_access/quick_access.h"
#include "storage/commands.h"
#include "json/writer.h"

namespace tsl::program {

namespace {

using commands::Context;
using commands::Run;

Result<std::string> greet(Context &c) {
  auto name = c.args.text("name");
  if (!name)
    return std::move(name).take_error();
  std::string out;
  // The answer is JSON text, so the greeting goes out as a quoted string, not as bare words.
  json::append_quoted(out, "Hello, " + *name + "! You've been greeted from C++!");
  return out;
}

} // namespace

std::vector<commands::Command> command_table() {
  std::vector<commands::Command> table = {
      {"greet", Run::Sync, greet},
  };
  for (auto list :
       {storage::commands, main_window::main_window_commands, main_window::file_picker_commands,
        actions::commands, anchor::anchor_commands, quick_access::quick_access_commands}) {
    // Held in a local because begin() and end() must come from the same vector; calling list()
    // twice would give two.
    auto part = list();
    table.insert(table.end(), part.begin(), part.end());
  }
  return table;
}

} // namespace tsl::program
