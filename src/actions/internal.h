// The bodies of the action commands, for the folder's own command list.
#pragma once

#include "commands/dispatcher.h"

namespace tsl::actions {

// Handlers of this form return nothing and reply through the shared answer, which they can keep
// alive past their own return.
void execute_command(commands::Context &c, std::shared_ptr<commands::Answer> answer);
// Handlers of this form reply by returning: JSON text on success, as the text null from
// open_url_in_browser, or an error.
Result<std::string> execute_command_stream(commands::Context &c);
void send_terminal_input(commands::Context &c, std::shared_ptr<commands::Answer> answer);
Result<std::string> open_terminal(commands::Context &c);
Result<std::string> open_file(commands::Context &c);
Result<std::string> validate_command_security(commands::Context &c);
Result<std::string> read_file_preview(commands::Context &c);
void monitor_http_command(commands::Context &c, std::shared_ptr<commands::Answer> answer);
Result<std::string> get_installed_browsers(commands::Context &c);
Result<std::string> open_url_in_browser(commands::Context &c);

} // namespace tsl::actions
