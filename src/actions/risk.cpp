// validate_command_security: advisory warnings for risky operations in a command text.
#include "actions/actions.h"
#include "actions/internal.h"

#include "platform/utf8_text.h"

namespace tsl::actions {

namespace {

// The pattern is searched for in lower-cased text, so it must be lower case itself or it can never
// match.
struct RiskPattern {
  std::string_view pattern;
  std::string_view message;
};

// Patterns are plain substrings, not words: "format " needs its trailing space so that "formatted"
// does not match, while "shutdown" matches inside longer words too.
constexpr RiskPattern HIGH_RISK_PATTERNS[] = {
    {"rm -rf", "Recursive force deletion detected"},
    {"del /f /s /q", "Force deletion of files detected"},
    {"format ", "Format operation detected"},
    {"mkfs.", "Filesystem creation detected"},
    {"dd if=", "Low-level disk write detected"},
    {"> /dev/", "Direct device write detected"},
    {"shutdown", "System shutdown command detected"},
    {"reboot", "System reboot command detected"},
};

constexpr RiskPattern MEDIUM_RISK_PATTERNS[] = {
    {"chmod 777", "Insecure permission change detected"},
    {"chown ", "File ownership change detected"},
    {"sudo ", "Elevated privilege execution detected"},
    {"su ", "User switch detected"},
    {"curl", "Network download detected"},
    {"wget", "Network download detected"},
    {"scp ", "Remote file transfer detected"},
    {"ssh ", "Remote shell connection detected"},
};

} // namespace

// Warnings come in table order, high before medium: "sudo rm -rf x" gives the recursive deletion
// first, then the elevated privilege.
std::vector<SecurityWarning> check_command_risks(std::string_view command) {
  // Full Unicode lower-casing: the Kelvin sign becomes k, a dotted capital I becomes i and a dot.
  std::string text = platform::utf8_lower(command);
  std::vector<SecurityWarning> out;
  auto scan = [&](const auto &table, const char *severity) {
    // A pattern adds one warning however often it occurs, but "curl" and "wget" together add the
    // same message twice.
    for (const auto &p : table)
      if (text.find(p.pattern) != std::string::npos)
        out.push_back({std::string(p.message), severity});
  };
  scan(HIGH_RISK_PATTERNS, "high");
  scan(MEDIUM_RISK_PATTERNS, "medium");
  return out;
}

// The command is only searched as text, never run. Only an argument error rejects the call; a
// command that matches nothing is answered with an empty list.
Result<std::string> validate_command_security(commands::Context &c) {
  auto command = c.args.text("command");
  if (!command)
    return std::move(command).take_error();
  return records::answer_text(check_command_risks(*command));
}

} // namespace tsl::actions
