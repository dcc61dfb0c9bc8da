#include "core/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <sys/uio.h>
#include <unistd.h>

namespace tsl {

void log_line(std::string_view line) {
  // The line and its feed in one call, as one write would send them, without copying the line.
  static const char feed = '\n';
  iovec parts[2] = {{const_cast<char *>(line.data()), line.size()}, {const_cast<char *>(&feed), 1}};
  iovec *part = parts;
  int count = 2;
  int saved = errno; // a caller may still read the errno of the failure it reports
  while (count > 0) {
    ssize_t n = ::writev(STDERR_FILENO, part, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break; // nowhere to report that the report failed
    auto done = static_cast<std::size_t>(n);
    while (count > 0 && done >= part->iov_len) {
      done -= part->iov_len;
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char *>(part->iov_base) + done;
      part->iov_len -= done;
    }
  }
  errno = saved;
}

std::string format_text(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(size));
  }
  va_end(again);
  return out;
}

} // namespace tsl
