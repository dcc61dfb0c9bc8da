// Putting the new executable in place: a temporary file beside the old one, flushed and made
// executable, then renamed over it, so a crash leaves either the old file or the new one whole.
#include "platform/system_error.h"
#include "updater/state.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::updater {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0)
      ::close(fd);
  }
};

Result<void> copy_all(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return fail(platform::os_error_text(errno));
    if (n == 0)
      return {};
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w < 0)
        return fail(platform::os_error_text(errno));
      done += w;
    }
  }
}

} // namespace

Result<void> replace_executable(const std::filesystem::path &package,
                                const std::filesystem::path &executable) {
  const std::filesystem::path dir = executable.parent_path();
  const std::filesystem::path temporary =
      dir / ("." + executable.filename().string() + ".update." + std::to_string(::getpid()));
  Fd in{::open(package.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0)
    return fail("Cannot install: cannot read the package: " + platform::os_error_text(errno));
  // Creating the file is the test of whether the folder can be written at all.
  Fd out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700)};
  if (out.fd < 0) {
    int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS)
      return fail("Cannot install: the folder of the executable is not writable (" + dir.string() +
                  "): " + platform::os_error_text(err) +
                  ". Update the program the way it was installed.");
    return fail("Cannot install: cannot create " + temporary.string() + ": " +
                platform::os_error_text(err));
  }
  auto undo = [&](const std::string &why) {
    ::unlink(temporary.c_str());
    return fail("Cannot install: cannot write " + temporary.string() + ": " + why);
  };
  if (auto copied = copy_all(in.fd, out.fd); !copied)
    return undo(copied.error());
  if (::fchmod(out.fd, 0755) != 0 || ::fsync(out.fd) != 0)
    return undo(platform::os_error_text(errno));
  ::close(out.fd);
  out.fd = -1;
  if (::rename(temporary.c_str(), executable.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return fail("Cannot install: cannot replace " + executable.string() + ": " +
                platform::os_error_text(err));
  }
  // The rename itself reaches the disk with the folder.
  Fd folder{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd >= 0)
    (void)::fsync(folder.fd);
  return {};
}

} // namespace tsl::updater
