/*
 * Builds and recognises the names of temporary files and removes those whose process has ended.
 * temporary_file_owner undoes temporary_file_name, so a change to the form of the name has to be
 * made in both. The cleanup relies on the pid in the name alone and does not look at the file's
 * age or content.
 */
#include "storage/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tsl::storage {

namespace {

constexpr std::string_view ending = ".tmp";

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Signal 0 delivers nothing and just checks that the process exists. EPERM also means alive: the
// process is there but may not be signalled by this one.
bool is_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

} // namespace

std::string temporary_file_name(std::string_view target_name, pid_t pid,
                                unsigned long long counter) {
  auto dot = target_name.rfind('.');
  std::string_view stem =
      dot == std::string_view::npos || dot == 0 ? target_name : target_name.substr(0, dot);
  std::string tail =
      "." + std::to_string(pid) + "." + std::to_string(counter) + std::string(ending);
  // The 1 is the leading dot. For "workspace-1234567.json" (22 bytes), pid 4321 and counter 7, the
  // tail takes 11, room is 10, and the result ".workspace-.4321.7.tmp" has 22 bytes again.
  std::size_t room =
      target_name.size() > tail.size() + 1 ? target_name.size() - tail.size() - 1 : 0;
  if (stem.size() > room) {
    // Back off to the start of a UTF-8 sequence, so no character is cut in two.
    while (room > 0 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80)
      --room;
    stem = stem.substr(0, room);
  }
  return "." + std::string(stem) + tail;
}

std::optional<pid_t> temporary_file_owner(std::string_view name) {
  if (name.size() <= ending.size() || name[0] != '.' ||
      name.substr(name.size() - ending.size()) != ending)
    return std::nullopt;
  auto rest = name.substr(0, name.size() - ending.size());
  auto counter_dot = rest.rfind('.');
  if (counter_dot == std::string_view::npos || !all_digits(rest.substr(counter_dot + 1)))
    return std::nullopt;
  rest = rest.substr(0, counter_dot);
  auto pid_dot = rest.rfind('.');
  if (pid_dot == std::string_view::npos || pid_dot == 0)
    return std::nullopt; // the leading dot needs a dot of its own after the stem
  auto digits = rest.substr(pid_dot + 1);
  if (!all_digits(digits) || digits.size() > 9)
    return std::nullopt;
  // At most nine digits, so the value fits a 32-bit pid_t and stol cannot throw for range.
  pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
  // To kill, 0 or a negative pid means a group of processes, not one owner.
  if (pid <= 0)
    return std::nullopt;
  return pid;
}

void remove_if_stale(int dir_fd, const char *name) {
  auto owner = temporary_file_owner(name);
  if (owner && !is_alive(*owner))
    ::unlinkat(dir_fd, name, 0); // a folder of that name stays: unlinkat refuses it
}

void remove_stale_temporary_files(const std::filesystem::path &dir) {
  DIR *d = ::opendir(dir.c_str());
  if (!d)
    return;
  while (const dirent *entry = ::readdir(d))
    remove_if_stale(::dirfd(d), entry->d_name);
  ::closedir(d);
}

} // namespace tsl::storage
