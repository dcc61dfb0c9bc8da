/*
 * Builds the command list, the greeting first and then the action commands; a name that occurs
 * twice ends the process when a Dispatcher is built from it.
 */
#include "commands/dispatcher.h"

#include "actions/actions.h"

#include "json/writer.h"

namespace tsl::commands {

namespace {

Result<std::string> greet(Context &c) {
  auto name = c.args.text("name");
  if (!name) return std::move(name).take_error();
  std::string out;
  // Quoted because a body must answer with JSON text.
  json::append_quoted(out, "Hello, " + *name + "! You've been greeted from C++!");
  return out;
}

} // namespace

std::vector<Command> command_table() {
  std::vector<Command> table = {
      {"greet", Run::Sync, greet},
  };
  for (const auto &command : actions::commands()) table.push_back(command);
  return table;
}

} // namespace tsl::commands
