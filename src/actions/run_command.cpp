// execute_command: one run of a shell under a time-out. The answering task starts the process
// and collects its output until the deadline; a run still going then is handed on to a pool
// thread that collects and reaps it to its end, so the answer never waits past the deadline.
#include "actions/actions.h"
#include "actions/internal.h"
#include "actions/shell_run_args.h"

#include "core/log.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"

#include <asio/posix/stream_descriptor.hpp>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace tsl::actions {

namespace {

using Clock = std::chrono::steady_clock;

// A run in progress: the child and what its pipes gave so far. The answering thread drives it up
// to the deadline; past the deadline a pool thread drives it to the end.
struct Run {
  platform::Child child;
  int pidfd = -1;
  std::string out, err;
  std::optional<std::string> batch;
  Result<void> read_ok;

  ~Run() {
    for (int fd : {child.out, child.err, pidfd})
      if (fd >= 0)
        ::close(fd);
    // The batch file goes once cmd can no longer be reading it, also after a time-out.
    if (batch) {
      std::error_code ec;
      std::filesystem::remove(*batch, ec);
    }
  }

  int timeout_ms(std::optional<Clock::time_point> deadline) const {
    if (!deadline)
      return -1;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 1 << 30));
  }

  // Reads both pipes to their end, then waits for the child to end; false when the deadline came
  // first (nothing is lost: the run can go on from where it stopped).
  bool drive(std::optional<Clock::time_point> deadline) {
    char buffer[16384];
    while (child.out >= 0 || child.err >= 0) {
      pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
      int n = ::poll(fds, 2, timeout_ms(deadline));
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        if (read_ok)
          read_ok = fail(platform::os_error_text(errno));
        for (int *fd : {&child.out, &child.err})
          if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
        break;
      }
      if (n == 0)
        return false;
      int *ends[2] = {&child.out, &child.err};
      std::string *sinks[2] = {&out, &err};
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0)
          continue;
        ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
          continue;
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(got));
          continue;
        }
        if (got < 0 && read_ok)
          read_ok = fail(platform::os_error_text(errno));
        ::close(std::exchange(*ends[i], -1));
      }
    }
    // The pipes can end before the child does: its end is waited for under the deadline too.
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      while (true) {
        int n = ::poll(&p, 1, timeout_ms(deadline));
        if (n < 0 && errno == EINTR)
          continue;
        if (n == 0)
          return false;
        break;
      }
    }
    return true;
  }
};

// Reads a pipe to its end and drops what it reads.
struct Drain : std::enable_shared_from_this<Drain> {
  Drain(asio::io_context &io, int fd) : pipe(io, fd) {}
  void next() {
    pipe.async_read_some(asio::buffer(buffer),
                         [self = shared_from_this()](const asio::error_code &ec, std::size_t) {
                           if (!ec)
                             self->next();
                         });
  }
  asio::posix::stream_descriptor pipe;
  char buffer[4096];
};

void drain(asio::io_context &io, int fd) { std::make_shared<Drain>(io, fd)->next(); }

// A run that ended before giving an exit code: nothing of its output is answered.
std::string failed_run(std::string error) {
  records::CommandResult result;
  result.error = std::move(error);
  return records::answer_text(result);
}

// Where the answer gives up; a sum the clock cannot hold becomes 30 years of 365 days.
std::chrono::steady_clock::time_point deadline_after(uint64_t seconds) {
  auto now = std::chrono::steady_clock::now();
  auto room = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::steady_clock::time_point::max() - now)
                  .count();
  if (seconds >= static_cast<uint64_t>(room))
    return now + std::chrono::seconds(946080000);
  return now + std::chrono::seconds(seconds);
}

} // namespace

Result<std::string> execute_command(commands::Context &c) {
  auto run_args = read_shell_run_args(c.args, CommandText::Required);
  if (!run_args)
    return std::move(run_args).take_error();
  auto timeout = c.args.optional_whole("timeoutSeconds");
  if (!timeout)
    return std::move(timeout).take_error();
  const std::string &command = *run_args->command;
  const auto &directory = run_args->working_directory;

  log_line("Executing command: " + run_args->shell + " " + command);
  auto shell = parse_shell(run_args->shell);
  if (!shell)
    return fail(unsupported_shell(run_args->shell));

  platform::SpawnRequest request;
  request.program = shell_program(*shell);
  request.working_directory = directory;
  request.out = request.err = platform::Stdio::Pipe;
  std::optional<std::string> batch;
  switch (*shell) {
  case Shell::Sh:
  case Shell::Bash:
    request.args = {"-c", command};
    break;
  case Shell::Powershell:
    request.args = {"-Command", command};
    break;
  case Shell::Cmd:
    if (is_multi_line(command)) {
      auto path = create_temp_batch_file(command, directory, false, "exec");
      if (!path)
        return std::move(path).take_error();
      batch = *path;
      request.args = {"/C", *path};
    } else {
      request.args = {"/C", command};
    }
    break;
  }

  uint64_t seconds = timeout->value_or(60);
  auto deadline = deadline_after(seconds);

  auto child = platform::spawn(request);
  if (!child) {
    if (batch) {
      std::error_code ec;
      std::filesystem::remove(*batch, ec);
    }
    return failed_run("Failed to execute command: " + child.error());
  }
  auto run = std::make_shared<Run>();
  run->child = *child;
  run->pidfd = platform::open_pidfd(child->pid);
  run->batch = std::move(batch);

  if (!run->drive(deadline)) {
    // Abandoned, not stopped: the io context drains what is left of its output and reaps the
    // child; the batch file goes with the run once the child has ended.
    auto &io = c.pool.io();
    for (int *fd : {&run->child.out, &run->child.err})
      if (*fd >= 0)
        drain(io, std::exchange(*fd, -1));
    if (run->pidfd >= 0)
      ::close(std::exchange(run->pidfd, -1));
    platform::watch_exit(io, run->child.pid, [run](Result<int>) {});
    return failed_run("Command timed out after " + std::to_string(seconds) + " seconds");
  }
  auto code = platform::wait_exit(run->child.pid);
  if (!run->read_ok)
    code = Result<int>(Error{run->read_ok.error()});
  if (!code)
    return failed_run("Failed to execute command: " + code.error());
  records::CommandResult result;
  result.success = *code == 0;
  result.out = platform::utf8_lossy(run->out);
  result.err = platform::utf8_lossy(run->err);
  result.exitCode = *code;
  run.reset(); // the batch file is gone before the answer
  return records::answer_text(result);
}

} // namespace tsl::actions
