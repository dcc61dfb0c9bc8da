/*
 * Ties each command name to its run mode and its handler; the handlers come in two signatures, one
 * returning its result and one taking an answer object, and both fit the same table.
 */
#include "actions/actions.h"
#include "actions/internal.h"

namespace tsl::actions {

std::vector<commands::Command> commands() {
  using commands::Run;
  // The names are the strings callers invoke, so renaming one breaks them.
  return {
      {"execute_command", Run::Sync, execute_command},
      {"open_terminal", Run::Async, open_terminal},
      {"open_file", Run::Async, open_file},
      {"validate_command_security", Run::Async, validate_command_security},
      {"read_file_preview", Run::Async, read_file_preview},
      {"execute_command_stream", Run::Async, execute_command_stream},
      {"send_terminal_input", Run::Async, send_terminal_input},
      {"monitor_http", Run::Sync, monitor_http_command},
      {"get_installed_browsers", Run::Async, get_installed_browsers},
      {"open_url_in_browser", Run::Async, open_url_in_browser},
  };
}

} // namespace tsl::actions
