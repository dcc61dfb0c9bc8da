/*
 * Maps shell names to Shell values and back through one table, so that parsing and program lookup
 * cannot disagree on a name.
 */
#include "actions/actions.h"

#include "platform/process.h"

namespace tsl::actions {

namespace {

struct ShellName {
  std::string_view text;
  Shell shell;
};

constexpr ShellName shell_names[] = {{"cmd", Shell::Cmd},
                                     {"powershell", Shell::Powershell},
                                     {"bash", Shell::Bash},
                                     {"sh", Shell::Sh}};

} // namespace

// The match is exact and case-sensitive: "bash" is found, while "Bash" gives nullopt.
std::optional<Shell> parse_shell(std::string_view text) {
  for (const auto &entry : shell_names)
    if (entry.text == text)
      return entry.shell;
  return std::nullopt;
}

std::string unsupported_shell(std::string_view text) {
  return "Unsupported shell: " + std::string(text);
}

std::string shell_program(Shell shell) {
  for (const auto &entry : shell_names) {
    if (entry.shell != shell)
      continue;
    // "pwsh" is used only when "powershell" is not found and "pwsh" is; with neither present the
    // name stays "powershell".
    if (shell == Shell::Powershell && !platform::find_program("powershell") &&
        platform::find_program("pwsh"))
      return "pwsh";
    return std::string(entry.text);
  }
  return {};
}

bool is_multi_line(std::string_view text) { return text.find('\n') != std::string_view::npos; }

} // namespace tsl::actions
