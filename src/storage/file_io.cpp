/*
 * Reads and replaces whole files with POSIX calls, turning errno into error texts. A save writes a
 * new temporary file beside the target, gives it the old permissions, flushes it and renames it
 * over the target; that order keeps the old content in place until the new is complete. Failures
 * after the temporary file is opened and before the rename succeeds close and unlink it.
 */
#include "storage/file_io.h"

#include "platform/utf8.h"
#include "storage/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::storage {

namespace fs = std::filesystem;

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

namespace {

Error os_error(int err) { return fail(os_error_text(err)); }

} // namespace

Result<std::string> read_text_file(const fs::path &path) {
  // Opening a directory for reading can succeed; it is then the read below that fails.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return os_error(errno);
  std::string text;
  struct stat st {};
  // Only a hint that saves reallocations. A file that reports size 0 or is not regular is still
  // read to its end by the loop.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Saved first because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return os_error(err);
    }
    if (n == 0)
      break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked on the whole text, since a character may straddle two 65536-byte reads.
  if (!platform::is_valid_utf8(text))
    return fail("stream did not contain valid UTF-8");
  return text;
}

namespace {

Result<void> write_all(int fd, std::string_view text) {
  const char *p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return os_error(errno);
    }
    // A write may take only part: if 4 of 10 bytes go out, the next round starts at byte 4 with 6
    // left.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

} // namespace

Result<void> write_text_file(const fs::path &path, std::string_view text) {
  fs::path dir = path.parent_path();
  if (dir.empty())
    dir = ".";
  // What saves killed part-way left here goes first: it may be the space this one needs.
  remove_stale_temporary_files(dir);
  // Shared by all saves in the process; being atomic, it gives concurrent saves different numbers.
  static std::atomic<unsigned long long> counter{0};
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = dir / temporary_file_name(path.filename().native(), ::getpid(), counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try, with the next number; O_EXCL guarantees an
    // existing file is never opened.
    if (fd < 0 && errno != EEXIST)
      return os_error(errno);
  }
  if (fd < 0)
    return os_error(EEXIST);

  auto abandon = [&](int err) -> Result<void> {
    if (fd >= 0)
      ::close(fd);
    ::unlink(temp.c_str());
    return os_error(err);
  };

  // The replaced file keeps its permissions; a new one gets the usual 0666 less the umask.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Done before any text is written, so the content never sits under wider permissions than the
    // old file had.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
      return abandon(errno);
  }
  auto written = write_all(fd, text);
  if (!written) {
    ::close(fd);
    ::unlink(temp.c_str());
    return written;
  }
  if (::fsync(fd) != 0)
    return abandon(errno);
  int closed = ::close(fd);
  // The descriptor is spent even if close failed; -1 keeps abandon from closing it again.
  fd = -1;
  if (closed != 0)
    return abandon(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0)
    return abandon(errno);

  // Makes the rename itself durable; a failure here loses nothing already written.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

bool path_exists(const fs::path &path) {
  struct stat st {};
  // False also when a directory on the way cannot be searched or a link dangles, so it does not
  // prove that the name is free.
  return ::stat(path.c_str(), &st) == 0;
}

Result<void> remove_file(const fs::path &path) {
  if (::unlink(path.c_str()) != 0)
    return os_error(errno);
  return {};
}

} // namespace tsl::storage
