/*
 * Turns a program name into a path that can be started, by testing candidate paths against the
 * file system. The directory list is built anew at each call, so a changed PATH counts at once.
 */
#include "platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

namespace {

bool is_executable_file(const std::string &path) {
  struct stat st {};
  // The file type is checked because access grants X_OK for a searchable directory as well; stat
  // follows links, so a link to a program passes.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string executable_directory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty string reports failure, and find_program then searches PATH alone.
  return ec ? std::string() : exe.parent_path().string();
}

std::optional<std::string> find_program(const std::string &name) {
  if (name.empty())
    return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (is_executable_file(name))
      return name;
    return std::nullopt;
  }
  std::vector<std::string> dirs;
  if (auto own = executable_directory(); !own.empty())
    dirs.push_back(own);
  const char *path = std::getenv("PATH");
  std::string entries = path ? path : "";
  std::size_t start = 0;
  // An unset PATH makes one pass over an empty entry, which is dropped.
  while (start <= entries.size()) {
    auto end = entries.find(':', start);
    if (end == std::string::npos)
      end = entries.size();
    auto entry = entries.substr(start, end - start);
    // Relative entries (and the empty one) would mean the current directory.
    if (!entry.empty() && entry[0] == '/')
      dirs.push_back(entry);
    start = end + 1;
  }
  for (const auto &dir : dirs) {
    std::string candidate = dir;
    candidate.append(1, '/').append(name);
    if (is_executable_file(candidate))
      return candidate;
  }
  return std::nullopt;
}

} // namespace tsl::platform
