#include "platform/process.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>

#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tsl::platform {

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

void watch_exit(asio::io_context &io, pid_t pid, std::function<void(Result<int>)> done) {
  int fd = open_pidfd(pid);
  if (fd < 0) {
    // No pidfd: one thread waits for this child.
    std::thread([&io, pid, done = std::move(done)]() mutable {
      auto code = wait_exit(pid);
      asio::post(io, [code = std::move(code), done = std::move(done)]() mutable {
        done(std::move(code));
      });
    }).detach();
    return;
  }
  auto descriptor = std::make_shared<asio::posix::stream_descriptor>(io, fd);
  descriptor->async_wait(
      asio::posix::stream_descriptor::wait_read,
      [descriptor, pid, done = std::move(done)](const asio::error_code &ec) mutable {
        if (ec == asio::error::operation_aborted)
          return; // shutting down
        // A pidfd turns readable when the child has ended; waitpid then
        // returns at once (and reaps it).
        descriptor->close();
        done(wait_exit(pid));
      });
}

void reap_detached(asio::io_context &io, pid_t pid) {
  watch_exit(io, pid, [](const Result<int> &) {});
}

} // namespace tsl::platform
