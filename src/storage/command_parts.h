// The storage commands by area, joined by storage::commands(); and the answer forms they share.
#pragma once

#include "commands/dispatcher.h"
#include "json/writer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tsl::storage {

std::vector<commands::Command> workspace_commands();
std::vector<commands::Command> template_commands();
std::vector<commands::Command> theme_commands();
std::vector<commands::Command> preference_commands();
std::vector<commands::Command> stats_commands();

inline std::string null_answer() { return "null"; }

inline std::string text_answer(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

std::string path_answer(const std::filesystem::path &path);

// Prefix + cause, as every failure text of a storage command.
inline Error failed(std::string_view prefix, const std::string &cause) {
  return fail(std::string(prefix) + cause);
}

} // namespace tsl::storage
