/*
 * Reads the arguments one after another and stops at the first one refused, so a call with several
 * bad arguments reports only the earliest in reading order.
 */
#include "actions/shell_run_args.h"

namespace tsl::actions {

Result<ShellRunArgs> read_shell_run_args(const commands::Args &args, CommandText command) {
  ShellRunArgs out;
  auto shell = args.system_text("shell");
  if (!shell)
    return std::move(shell).take_error();
  out.shell = std::move(*shell);
  if (command == CommandText::Required) {
    auto text = args.system_text("command");
    if (!text)
      return std::move(text).take_error();
    out.command = std::move(*text);
  } else {
    // An absent or null command passes here and leaves out.command without a value.
    auto text = args.optional_system_text("command");
    if (!text)
      return std::move(text).take_error();
    out.command = std::move(*text);
  }
  auto directory = args.optional_system_text("workingDirectory");
  if (!directory)
    return std::move(directory).take_error();
  out.working_directory = std::move(*directory);
  return out;
}

} // namespace tsl::actions
