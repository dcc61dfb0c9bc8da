/*
 * Builds a batch script in memory, then writes it to a newly created file in the temporary
 * directory and returns that file's path. The clock supplies the first candidate name, and
 * exclusive creation decides whether it is free. Failures at any step come back as an error with
 * one common prefix. The file is left in place on success, since the caller has yet to run it.
 */
#include "actions/actions.h"

#include "platform/system_error.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tsl::actions {

namespace {

Error batch_error(std::string cause) {
  return fail("Failed to create temporary batch file: " + std::move(cause));
}

// Nanoseconds since 1970 in steps of 100, as the name's number.
uint64_t clock_number() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Integer division drops the last two digits: a count ending in 6789 becomes 6700.
  uint64_t ns =
      static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  return ns / 100 * 100;
}

} // namespace

Result<std::string> create_temp_batch_file(std::string_view command,
                                           const std::optional<std::string> &directory,
                                           bool echo_off, std::string_view tag) {
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec)
    return batch_error(platform::os_error_text(ec.value()));

  std::string content = echo_off ? "@echo off\n" : "@echo on\n";
  if (directory) {
    content += "cd /d \"";
    // A batch file expands percent signs even inside quotes, so each is doubled: C:\50% is written
    // as C:\50%%. The command itself is copied unchanged.
    for (char c : *directory)
      content += c == '%' ? std::string("%%") : std::string(1, c);
    content += "\"\n";
  }
  content += command;
  if (command.empty() || command.back() != '\n')
    content += '\n';

  // A name is taken only if nobody holds it yet; a clash within one clock step moves on by 100.
  uint64_t number = clock_number();
  int fd = -1;
  std::string path;
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt, number += 100) {
    path = (temp / ("tsl_" + std::string(tag) + "_" + std::to_string(number) + ".bat")).string();
    // O_EXCL makes the check and the creation one step, so two callers cannot get the same file;
    // 0600 keeps it to its owner.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a taken name is worth another try.
    if (fd < 0 && errno != EEXIST)
      return batch_error(platform::os_error_text(errno));
  }
  if (fd < 0)
    return batch_error(platform::os_error_text(EEXIST));
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      int e = errno;
      ::close(fd);
      return batch_error(platform::os_error_text(e));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0)
    return batch_error(platform::os_error_text(errno));
  return path;
}

} // namespace tsl::actions
