// open_file: an executable file is started with its arguments; anything else (a document, a
// folder) opens with the default handler of its content type, which takes no arguments.
#include "actions/actions.h"
#include "actions/internal.h"

#include "core/log.h"
#include "platform/desktop_apps.h"
#include "platform/process.h"
#include "platform/system_error.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::actions {

Result<std::string> open_file(commands::Context &c) {
  auto path = c.args.system_text("path");
  if (!path)
    return std::move(path).take_error();
  auto args = c.args.optional_system_text_list("args");
  if (!args)
    return std::move(args).take_error();

  std::string line = "Opening file: " + *path;
  for (const auto &a : args->value_or(std::vector<std::string>{}))
    line += " " + a;
  log_line(line);

  // Here no system dialog would tell the user of a missing path, so the call says it.
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0)
    return fail("Failed to open file: " + platform::os_error_text(errno));

  if (S_ISREG(st.st_mode) && ::access(path->c_str(), X_OK) == 0) {
    platform::SpawnRequest request;
    std::error_code ec;
    request.program = std::filesystem::absolute(*path, ec).string(); // never searched for
    if (ec)
      request.program = *path;
    request.args = args->value_or(std::vector<std::string>{});
    request.in = request.out = request.err = platform::Stdio::Inherit;
    auto child = platform::spawn(request);
    if (!child)
      return fail("Failed to open file: " + child.error());
    platform::reap_detached(c.pool.io(), child->pid);
    return std::string("null");
  }
  auto opened = platform::open_path_with_default(c.pool.io(), *path);
  if (!opened)
    return fail("Failed to open file: " + opened.error());
  return std::string("null");
}

} // namespace tsl::actions
