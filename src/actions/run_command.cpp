// execute_command: one run of a shell under a time-out. The run itself (start, read both pipes to
// their end, wait) happens on a pool thread; the answer waits for it or for the deadline.
#include "actions/actions.h"
#include "actions/internal.h"

#include "json/writer.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace tsl::actions {

namespace {

struct RunOutcome {
  Result<int> code = fail("");
  std::string out, err;
};

// Reads both pipes to their end at once; closes them.
Result<void> collect(int out_fd, int err_fd, std::string &out, std::string &err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string *sinks[2] = {&out, &err};
  int open = 2;
  char buffer[16384];
  Result<void> result;
  while (open > 0) {
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = fail(platform::os_error_text(errno));
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && result.ok()) result = fail(platform::os_error_text(errno));
      ::close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  for (auto &f : fds)
    if (f.fd >= 0) ::close(f.fd);
  return result;
}

RunOutcome run_to_end(const platform::SpawnRequest &request) {
  RunOutcome outcome;
  auto child = platform::spawn(request);
  if (!child) {
    outcome.code = std::move(child).take_error();
    return outcome;
  }
  auto read = collect(child->out, child->err, outcome.out, outcome.err);
  auto code = platform::wait_exit(child->pid); // always, so that the child is reaped
  outcome.code = read ? std::move(code) : Result<int>(std::move(read).take_error());
  return outcome;
}

std::string command_result(bool success, std::string_view out, std::string_view err,
                           std::optional<int> code, std::optional<std::string> error) {
  json::Writer w(json::Writer::Style::Compact);
  w.begin_object();
  w.key("success");
  w.boolean(success);
  w.key("stdout");
  w.string(out);
  w.key("stderr");
  w.string(err);
  w.key("exitCode");
  if (code) w.sint(*code); else w.null();
  w.key("error");
  if (error) w.string(*error); else w.null();
  w.end_object();
  return w.take();
}

// Where the answer gives up; a sum the clock cannot hold becomes 30 years of 365 days.
std::chrono::steady_clock::time_point deadline_after(uint64_t seconds) {
  auto now = std::chrono::steady_clock::now();
  auto room = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::steady_clock::time_point::max() - now).count();
  if (seconds >= static_cast<uint64_t>(room)) return now + std::chrono::seconds(946080000);
  return now + std::chrono::seconds(seconds);
}

} // namespace

Result<std::string> execute_command(commands::Context &c) {
  auto shell_text = c.args.text("shell");
  if (!shell_text) return std::move(shell_text).take_error();
  auto command = c.args.text("command");
  if (!command) return std::move(command).take_error();
  auto directory = c.args.optional_text("workingDirectory");
  if (!directory) return std::move(directory).take_error();
  auto timeout = c.args.optional_whole("timeoutSeconds");
  if (!timeout) return std::move(timeout).take_error();

  std::cout << "Executing command: " << *shell_text << " " << *command << std::endl;
  auto shell = parse_shell(*shell_text);
  if (!shell) return fail(unsupported_shell(*shell_text));

  platform::SpawnRequest request;
  request.program = shell_program(*shell);
  request.working_directory = *directory;
  request.out = request.err = platform::Stdio::Pipe;
  std::optional<std::string> batch;
  switch (*shell) {
  case Shell::Sh:
  case Shell::Bash: request.args = {"-c", *command}; break;
  case Shell::Powershell: request.args = {"-Command", *command}; break;
  case Shell::Cmd:
    if (is_multi_line(*command)) {
      auto path = create_temp_batch_file(*command, *directory, false, "exec");
      if (!path) return std::move(path).take_error();
      batch = *path;
      request.args = {"/C", *path};
    } else {
      request.args = {"/C", *command};
    }
    break;
  }

  uint64_t seconds = timeout->value_or(60);
  auto deadline = deadline_after(seconds);

  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<RunOutcome> outcome;
  };
  auto shared = std::make_shared<Shared>();
  c.pool.post([shared, request, batch] {
    auto outcome = run_to_end(request);
    // The batch file goes once cmd can no longer be reading it, also after a time-out.
    if (batch) {
      std::error_code ec;
      std::filesystem::remove(*batch, ec);
    }
    std::lock_guard lock(shared->mutex);
    shared->outcome = std::move(outcome);
    shared->done.notify_all();
  });

  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_until(lock, deadline, [&] { return shared->outcome.has_value(); }))
    return command_result(false, "", "", std::nullopt,
                          "Command timed out after " + std::to_string(seconds) + " seconds");
  auto &outcome = *shared->outcome;
  if (!outcome.code)
    return command_result(false, "", "", std::nullopt, "Failed to execute command: " + outcome.code.error());
  int code = *outcome.code;
  return command_result(code == 0, platform::utf8_lossy(outcome.out), platform::utf8_lossy(outcome.err),
                        code, std::nullopt);
}

} // namespace tsl::actions
