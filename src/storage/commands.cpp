/*
 * Joins the command lists of the five storage areas into one, in the order the loop names them,
 * and forms the quoted answer for a path.
 */
#include "storage/commands.h"

#include "storage/command_parts.h"
#include "storage/file_io.h"

namespace tsl::storage {

std::string path_answer(const std::filesystem::path &path) { return text_answer(path_text(path)); }

std::vector<commands::Command> commands() {
  std::vector<commands::Command> out;
  for (auto part : {workspace_commands, template_commands, theme_commands, preference_commands,
                    stats_commands}) {
    auto list = part();
    out.insert(out.end(), list.begin(), list.end());
  }
  return out;
}

} // namespace tsl::storage
