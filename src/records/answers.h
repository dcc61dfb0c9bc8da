// The typed answers of the widget actions, written by the same member tables as the stored records:
// every member in this order, absent ones as null. Command answers and events are compact JSON.
#pragma once

#include "records/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tsl::records {

// One single run of a command.
struct CommandResult {
  bool success = false;
  // Written as "stdout" and "stderr": those names are macros of the C library.
  std::string out;
  std::string err;
  std::optional<int32_t> exitCode;
  std::optional<std::string> error;
};

// One HTTP monitor request.
struct MonitorResult {
  bool success = false;
  std::optional<uint16_t> statusCode;
  uint64_t latencyMs = 0;
  std::optional<std::string> error;
  std::optional<std::string> responseBody;
};

// One risk finding of a command text; severity "high" or "medium".
struct SecurityWarning {
  std::string warning;
  std::string severity;
};

struct InstalledBrowser {
  std::string name;
  std::string path; // the executable
  std::string icon;
};

// The payload of a streamed session's event. Its member "type" comes last: the stream's name for
// output, "exit" when the shell ended, "error" when its end could not be learnt.
struct TerminalOutput {
  struct Output {
    std::string data;
    std::string type; // "stdout" or "stderr"
  };
  struct Exit {
    int32_t code = 0;
    bool success = false;
  };
  struct Failure {
    std::string message;
  };
  std::variant<Output, Exit, Failure> variant;
};

void write_value(Writer &w, const CommandResult &result);
void write_value(Writer &w, const MonitorResult &result);
void write_value(Writer &w, const SecurityWarning &warning);
void write_value(Writer &w, const InstalledBrowser &browser);
void write_value(Writer &w, const TerminalOutput &output);

// An answer as the compact text a command resolves with or an event carries.
template <class T> std::string answer_text(const T &answer) {
  return write_text(answer, Writer::Style::Compact);
}

} // namespace tsl::records
