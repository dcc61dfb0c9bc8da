// The arguments that execute_command, execute_command_stream and open_terminal all read first, in
// this order: the shell's name, the command text and the working directory.
#pragma once

#include "actions/actions.h"
#include "commands/args.h"
#include "core/result.h"

#include <optional>
#include <string>

namespace tsl::actions {

struct ShellRunArgs {
  std::string shell;                  // the name as given: logged, and quoted when refused
  std::optional<std::string> command; // always set when the command is required
  std::optional<std::string> working_directory;
};

enum class CommandText { Required, Optional };

// Each argument refused with its framed rejection text. The shell's name is not judged here: each
// command reads its own arguments first and refuses an unknown shell after them.
Result<ShellRunArgs> read_shell_run_args(const commands::Args &args, CommandText command);

} // namespace tsl::actions
