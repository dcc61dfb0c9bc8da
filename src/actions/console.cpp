// open_terminal: the widget's command in a terminal emulator's window of its own. The shell's
// argv is composed as the console tables say and given to the emulator as argv, never as a text
// for a shell of ours.
#include "actions/actions.h"
#include "actions/internal.h"
#include "actions/shell_run_args.h"

#include "core/log.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace tsl::actions {

namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

// The emulators in the order they are tried, with the option that takes the program's argv.
struct Emulator {
  const char *program;
  const char *option;
};

constexpr Emulator emulators[] = {{"x-terminal-emulator", "-e"},
                                  {"gnome-terminal", "--"},
                                  {"konsole", "-e"},
                                  {"xfce4-terminal", "-x"},
                                  {"xterm", "-e"}};

// `program` is the shell as the search found it.
Result<std::vector<std::string>> shell_argv(Shell shell, const std::string &program,
                                            const std::optional<std::string> &command,
                                            const std::optional<std::string> &dir,
                                            bool auto_close) {
  std::vector<std::string> argv;
  switch (shell) {
  case Shell::Cmd: {
    if (command && is_multi_line(*command)) {
      auto path = create_temp_batch_file(*command, dir, true, "ext");
      if (!path)
        return std::move(path).take_error();
      return std::vector<std::string>{program, auto_close ? "/C" : "/K", *path};
    }
    argv = {program, command && auto_close ? "/C" : "/K"};
    std::string text;
    if (dir)
      text = "cd /d \"" + *dir + "\"";
    if (command)
      text += dir ? " && " + *command : *command;
    if (command || dir)
      argv.push_back(text);
    return argv;
  }
  case Shell::Powershell: {
    argv = {program};
    if (!auto_close)
      argv.push_back("-NoExit");
    argv.push_back("-Command");
    std::string script;
    if (dir)
      script = "cd '" + replace_all(*dir, "'", "''") + "'";
    if (command) {
      auto r = replace_all(*command, "\n", "; ");
      auto e = replace_all(r, "'", "''");
      script += (dir ? "; " : "") + ("Write-Host '> " + e + "' -ForegroundColor Green; " + r);
    }
    if (command || dir)
      argv.push_back(script);
    return argv;
  }
  case Shell::Bash: {
    std::string cd = dir ? "cd '" + replace_all(*dir, "'", "'\\''") + "' && " : "";
    if (!command)
      return std::vector<std::string>{program, "-c", cd + "bash"};
    // The shown line goes to printf as $1, never into its format or the script, so the terminal
    // gets the colour's escape bytes and the text as it is. The shift gives the command the
    // positional parameters of a bare bash -c ($0 stays the program, as bash -c has it).
    // A window kept open starts an interactive bash however the script ends: when the command
    // fails, ends in a comment or does not even parse, the exit trap still runs.
    auto r = replace_all(*command, "\n", " && ");
    auto script = (auto_close ? "" : "trap 'exec bash' EXIT\n") + cd +
                  R"(printf '\033[0;32m> %s\033[0m\n' "$1" && shift && )" + r;
    return std::vector<std::string>{program, "-c", script, program, r};
  }
  case Shell::Sh:
    break;
  }
  return fail(unsupported_shell("sh"));
}

} // namespace

Result<std::string> open_terminal(commands::Context &c) {
  auto run_args = read_shell_run_args(c.args, CommandText::Optional);
  if (!run_args)
    return std::move(run_args).take_error();
  auto auto_close = c.args.optional_boolean("autoClose");
  if (!auto_close)
    return std::move(auto_close).take_error();
  bool close = auto_close->value_or(false);

  log_line("Opening terminal: " + run_args->shell + " " + run_args->command.value_or("") +
           " (autoClose: " + (close ? "1" : "0") + ")");
  auto shell = parse_shell(run_args->shell);
  if (!shell || *shell == Shell::Sh)
    return fail(unsupported_shell(run_args->shell));

  // The emulator is given the shell by its full path, so the program search (and powershell's
  // fallback to pwsh) is ours, and a shell that is not there is refused before a window opens.
  std::string program = shell_program(*shell);
  auto found = platform::find_program(program);
  if (!found)
    return fail("Failed to open terminal: " + program + ": " + platform::program_not_found);
  auto argv = shell_argv(*shell, *found, run_args->command, run_args->working_directory, close);
  if (!argv)
    return std::move(argv).take_error();

  platform::SpawnRequest request;
  request.in = request.out = request.err = platform::Stdio::Inherit;
  for (const auto &emulator : emulators) {
    if (!platform::find_program(emulator.program))
      continue;
    request.program = emulator.program;
    request.args = {emulator.option};
    break;
  }
  if (request.program.empty())
    return fail("Failed to open terminal: " + std::string(platform::program_not_found));
  request.args.insert(request.args.end(), argv->begin(), argv->end());
  auto child = platform::spawn(request);
  if (!child)
    return fail("Failed to open terminal: " + child.error());
  platform::reap_detached(c.pool.io(), child->pid);
  return std::string("null");
}

} // namespace tsl::actions
