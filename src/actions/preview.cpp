// read_file_preview: the first characters of a UTF-8 text file.
#include "actions/actions.h"
#include "actions/internal.h"

#include "platform/system_error.h"
#include "platform/utf8.h"
#include "json/writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::actions {

namespace {

// Reads on until read returns 0, so the size need not be known beforehand. Errors carry only the
// system's text; read_file_preview puts its own prefix before it.
Result<std::string> read_whole(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return fail(platform::os_error_text(errno));
  std::string data;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      int e = errno;
      ::close(fd);
      return fail(platform::os_error_text(e));
    }
    if (n == 0)
      break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

} // namespace

Result<std::string> read_file_preview(commands::Context &c) {
  auto path = c.args.system_text("path");
  if (!path)
    return std::move(path).take_error();
  auto max_chars = c.args.whole("maxChars");
  if (!max_chars)
    return std::move(max_chars).take_error();

  struct stat st {};
  // Any stat failure gets this answer, a forbidden parent folder too. A folder passes here and
  // fails later, in read_whole.
  if (::stat(path->c_str(), &st) != 0)
    return fail("File not found: " + *path);
  auto data = read_whole(*path);
  if (!data)
    return fail("Error reading file: " + data.error());
  // The whole file is checked, so a bad byte far past the preview still rejects it.
  if (!platform::is_valid_utf8(*data))
    return fail("Error reading file: stream did not contain valid UTF-8");

  std::size_t end = data->size();
  // A character takes at least one byte, so a file of no more than maxChars bytes fits uncounted.
  if (data->size() > *max_chars) {
    // Count Unicode scalar values: every byte that does not continue a sequence starts one.
    uint64_t chars = 0;
    for (std::size_t i = 0; i < data->size(); ++i) {
      if ((static_cast<unsigned char>((*data)[i]) & 0xC0) == 0x80)
        continue;
      // Stopping at the byte that starts the next character never splits one: with maxChars 2,
      // "aéb" (bytes 61 C3 A9 62) stops at i = 3 and gives "aé". With 0 the preview is empty.
      if (chars == *max_chars) {
        end = i;
        break;
      }
      ++chars;
    }
  }
  std::string out;
  json::append_quoted(out, std::string_view(*data).substr(0, end));
  return out;
}

} // namespace tsl::actions
