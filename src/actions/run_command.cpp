// execute_command: one run of a shell under a time-out, driven from the io context. Its two pipes,
// its end and its deadline (counted from the call's arrival) meet on one strand, so no thread
// waits while the process runs and no run answers late because others are running. At the
// deadline the answer is given and the process left running: what it still writes is read and
// dropped, and it is reaped when it ends.
#include "actions/actions.h"
#include "actions/internal.h"
#include "actions/shell_run_args.h"

#include "core/log.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <chrono>
#include <filesystem>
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
// waits is pending.
class Run : public std::enable_shared_from_this<Run> {
public:
  Run(asio::io_context &io, const platform::Child &child, std::shared_ptr<commands::Answer> answer,
      uint64_t seconds, std::optional<std::string> batch)
      : m_io(io),
        m_strand(asio::make_strand(io)), m_pipes{{m_strand, child.out}, {m_strand, child.err}},
        m_timer(m_strand), m_answer(std::move(answer)), m_seconds(seconds),
        m_batch(std::move(batch)) {
    for (auto &pipe : m_pipes) {
      asio::error_code ignored;
      pipe.non_blocking(true, ignored); // the reads happen on the strand
    }
  }

  void start(pid_t pid, Clock::time_point deadline) {
    asio::post(m_strand, [self = shared_from_this(), pid, deadline] {
      for (int i = 0; i < 2; ++i)
        self->read(i);
      self->m_timer.expires_at(deadline);
      self->m_timer.async_wait([self](const asio::error_code &ec) {
        if (!ec)
          self->answer(failed_run("Command timed out after " + std::to_string(self->m_seconds) +
                                  " seconds"));
      });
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
        return answer->reject(path.error());
      batch = *path;
      request.args = {"/C", *path};
    } else {
      request.args = {"/C", command};
    }
    break;
  }

  uint64_t seconds = timeout->value_or(60);
  auto child = platform::spawn(request);
  if (!child) {
    remove_batch(batch);
    return answer->resolve(failed_run("Failed to execute command: " + child.error()));
  }
  auto run =
      std::make_shared<Run>(c.pool.io(), *child, std::move(answer), seconds, std::move(batch));
  run->start(child->pid, deadline_after(c.call.arrived, seconds));
}

} // namespace tsl::actions
