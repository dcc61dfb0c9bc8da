// What a widget does on the native side: single runs under a time-out, streamed sessions, console
// windows, opening files and URLs, HTTP monitor requests, the browser list, the risk check and the
// text-file preview, as asynchronous commands of the dispatcher.
#pragma once

#include "commands/dispatcher.h"
#include "core/result.h"
#include "records/answers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::actions {

// The ten commands, for the command table.
std::vector<commands::Command> commands();

// The shells by their exact names; "sh" has no console window.
enum class Shell { Cmd, Powershell, Bash, Sh };
std::optional<Shell> parse_shell(std::string_view text);
std::string unsupported_shell(std::string_view text);
// The program a shell is started as: its own name, found by the program search; "powershell"
// falls back to "pwsh" where only that is installed.
std::string shell_program(Shell shell);
// A text holding a line feed (a CR alone does not count).
bool is_multi_line(std::string_view text);

// Writes "tsl_<tag>_<ns>.bat" into the temporary directory, byte-exact: the echo line, the
// directory line when one is given, the text, and an LF unless the text ends with one.
Result<std::string> create_temp_batch_file(std::string_view command,
                                           const std::optional<std::string> &directory,
                                           bool echo_off, std::string_view tag);

using records::SecurityWarning;
std::vector<SecurityWarning> check_command_risks(std::string_view command);

// The program path at the start of a launch command: a quoted path, else the first word.
std::string executable_from_command(std::string_view command);
std::vector<std::string> private_mode_flags(std::string_view browser_path);
// The icon name for a desktop id: "Chrome", "Edge", "Firefox", "Opera", "Brave", "Vivaldi",
// "Globe".
std::string browser_icon(std::string_view id);

// monitor_http's work on the io_context's HTTP client, with the CA file it is to trust (none: the
// system store). An unsupported method fails at once; else `done` gets the answer's JSON text, or
// the rejection when the client cannot be built, on the client's strand. The time-out and the
// latency count from this call.
struct MonitorRequest {
  std::string url;
  std::string method;
  std::optional<std::map<std::string, std::string>> headers;
  std::optional<uint64_t> timeout_seconds;
};
Result<void> monitor_http(asio::io_context &io, MonitorRequest request,
                          const std::optional<std::string> &ca_file,
                          std::function<void(Result<std::string>)> done);

} // namespace tsl::actions
