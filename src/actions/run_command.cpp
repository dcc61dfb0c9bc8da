// execute_command: one run of a shell under a time-out, driven from the io context. The deadline
// (counted from the call's arrival) is set as the call comes in, and the process is started from a
// queue of pool workers: when thousands of runs come at once and their starts outlast their
// time-out, each still answers at its own deadline. Its two pipes, its end and its deadline meet on
// one strand, so no thread waits while the process runs. At the deadline the answer is given and
// the process left running (or started when a worker gets to it): what it still writes is read and
// dropped, and it is reaped when it ends.
#include "actions/actions.h"
#include "actions/internal.h"
#include "actions/shell_run_args.h"
#include "actions/start_queue.h"

#include "core/log.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/utf8.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace tsl::actions {

namespace {

using Clock = std::chrono::steady_clock;

void remove_batch(std::optional<std::string> &batch) {
  if (!batch)
    return;
  std::error_code ec;
  std::filesystem::remove(*batch, ec);
  batch.reset();
}

// A run that ended before giving an exit code: nothing of its output is answered.
std::string failed_run(std::string error) {
  records::CommandResult result;
  result.error = std::move(error);
  return records::answer_text(result);
}

// A run in progress. Everything of it happens on its strand; it lives as long as one of its
// waits is pending or its start is queued.
class Run : public std::enable_shared_from_this<Run> {
public:
  Run(asio::io_context &io, std::shared_ptr<commands::Answer> answer, uint64_t seconds,
      std::optional<std::string> batch)
      : m_io(io),
        m_strand(asio::make_strand(io)), m_pipes{asio::posix::stream_descriptor(m_strand),
                                                 asio::posix::stream_descriptor(m_strand)},
        m_timer(m_strand), m_answer(std::move(answer)), m_seconds(seconds),
        m_batch(std::move(batch)) {}

  // As the call comes in, before the process is started.
  void time_out_at(Clock::time_point deadline) {
    asio::post(m_strand, [self = shared_from_this(), deadline] {
      self->m_timer.expires_at(deadline);
      self->m_timer.async_wait([self](const asio::error_code &ec) {
        if (!ec)
          self->answer(failed_run("Command timed out after " + std::to_string(self->m_seconds) +
                                  " seconds"));
      });
    });
  }

  // On a pool worker: starts the process, then watches it from the strand.
  void start(const platform::SpawnRequest &request) {
    auto child = platform::spawn(request);
    if (!child) {
      return asio::post(m_strand, [self = shared_from_this(), error = child.error()] {
        remove_batch(self->m_batch);
        self->m_timer.cancel();
        self->answer(failed_run("Failed to execute command: " + error));
      });
    }
    // The pipes are the run's before anything of the strand can touch them, so that they close
    // with the run even if the io context ends before the watch begins.
    int fds[2] = {child->out, child->err};
    for (int i = 0; i < 2; ++i) {
      asio::error_code ec;
      m_pipes[i].assign(fds[i], ec);
      if (ec)
        ::close(fds[i]); // the pipe then reads as ended
      else
        m_pipes[i].non_blocking(true, ec); // the reads happen on the strand
    }
    asio::post(m_strand, [self = shared_from_this(), pid = child->pid] {
      for (int i = 0; i < 2; ++i)
        if (self->m_pipes[i].is_open())
          self->read(i);
      platform::watch_exit(self->m_io, pid, [self](Result<int> code) {
        asio::post(self->m_strand, [self, code = std::move(code)]() mutable {
          self->m_code = std::move(code);
          // cmd can no longer be reading its batch file, also after a time-out.
          remove_batch(self->m_batch);
          self->finish();
        });
      });
    });
  }

private:
  // Reads wait for the pipe to turn readable and then take what it holds into a buffer on the
  // stack, so that thousands of runs that wait hold no buffer each.
  void read(int i) {
    m_pipes[i].async_wait(asio::posix::stream_descriptor::wait_read,
                          [self = shared_from_this(), i](const asio::error_code &ec) {
                            if (!ec)
                              self->take(i); // else shutting down
                          });
  }

  void take(int i) {
    char buffer[16384];
    // A few reads at a time, so that a process that writes without end leaves the thread to others.
    for (int reads = 0; reads < 16; ++reads) {
      asio::error_code ec;
      std::size_t n = m_pipes[i].read_some(asio::buffer(buffer), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again)
        return read(i);
      if (ec || n == 0) {
        if (ec && ec != asio::error::eof && m_read_ok)
          m_read_ok = fail(platform::os_error_text(ec.value()));
        asio::error_code ignored;
        m_pipes[i].close(ignored);
        return finish();
      }
      if (m_answer)
        m_text[i].append(buffer, n);
    }
    asio::post(m_strand, [self = shared_from_this(), i] { self->take(i); });
  }

  // Answers once both pipes have ended and the process has been reaped.
  void finish() {
    if (!m_answer || m_pipes[0].is_open() || m_pipes[1].is_open() || !m_code)
      return;
    m_timer.cancel();
    Result<int> code = std::move(*m_code);
    if (!m_read_ok)
      code = Result<int>(Error{m_read_ok.error()});
    if (!code)
      return answer(failed_run("Failed to execute command: " + code.error()));
    records::CommandResult result;
    result.success = *code == 0;
    result.out = platform::utf8_lossy(m_text[0]);
    result.err = platform::utf8_lossy(m_text[1]);
    result.exitCode = *code;
    answer(records::answer_text(result));
  }

  void answer(std::string text) {
    if (auto answer = std::exchange(m_answer, nullptr)) {
      // What a run left running writes from now on is dropped.
      m_text[0] = m_text[1] = std::string();
      answer->resolve(std::move(text));
    }
  }

  asio::io_context &m_io;
  asio::strand<asio::io_context::executor_type> m_strand;
  asio::posix::stream_descriptor m_pipes[2]; // stdout, stderr
  asio::steady_timer m_timer;
  std::shared_ptr<commands::Answer> m_answer; // until it is given
  uint64_t m_seconds;
  std::optional<std::string> m_batch;
  std::string m_text[2];
  Result<void> m_read_ok;
  std::optional<Result<int>> m_code;
};

// Where the answer gives up; a sum the clock cannot hold becomes 30 years of 365 days.
Clock::time_point deadline_after(Clock::time_point start, uint64_t seconds) {
  auto room =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - start).count();
  if (seconds >= static_cast<uint64_t>(room))
    return start + std::chrono::seconds(946080000);
  return start + std::chrono::seconds(seconds);
}

} // namespace

void execute_command(commands::Context &c, std::shared_ptr<commands::Answer> answer) {
  auto run_args = read_shell_run_args(c.args, CommandText::Required);
  if (!run_args)
    return answer->reject(run_args.error());
  auto timeout = c.args.optional_whole("timeoutSeconds");
  if (!timeout)
    return answer->reject(timeout.error());
  const std::string &command = *run_args->command;
  const auto &directory = run_args->working_directory;

  log_line("Executing command: " + run_args->shell + " " + command);
  auto shell = parse_shell(run_args->shell);
  if (!shell)
    return answer->reject(unsupported_shell(run_args->shell));

  platform::SpawnRequest request;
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
        return answer->reject(path.error());
      batch = *path;
      request.args = {"/C", *path};
    } else {
      request.args = {"/C", command};
    }
    break;
  }

  uint64_t seconds = timeout->value_or(60);
  auto run = std::make_shared<Run>(c.pool.io(), std::move(answer), seconds, std::move(batch));
  run->time_out_at(deadline_after(c.call.arrived, seconds));
  // The program search looks at files: on the worker too.
  StartQueue::of(c.pool).add(c.pool, [run, shell = *shell, request = std::move(request)]() mutable {
    request.program = shell_program(shell);
    run->start(request);
  });
}

} // namespace tsl::actions
