// Streamed sessions: a long-lived shell whose output goes to the pages as "terminal-output-<id>"
// events and whose input comes from send_terminal_input. The session table's lock guards only the
// map: writes go through each session's own queue, so a shell that does not read its input holds
// up nothing but the input to that same shell, and inputs to one shell keep their order.
#include "actions/actions.h"
#include "actions/internal.h"
#include "actions/shell_run_args.h"

#include "core/log.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"

#include <asio/bind_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/write.hpp>

#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>

namespace tsl::actions {

namespace {

using Done = std::function<void(Result<void>)>;

// The standard input of one session's shell, written in order by one queue.
class Input : public std::enable_shared_from_this<Input> {
public:
  Input(asio::io_context &io, int fd) : m_strand(asio::make_strand(io)), m_pipe(m_strand, fd) {}

  void write(std::string data, Done done) {
    asio::post(m_strand, [self = shared_from_this(), data = std::move(data),
                          done = std::move(done)]() mutable {
      if (self->m_closed)
        return done(fail(platform::os_error_text(EPIPE)));
      self->m_queue.push_back({std::move(data), std::move(done)});
      if (self->m_queue.size() == 1)
        self->next();
    });
  }

  void close() {
    asio::post(m_strand, [self = shared_from_this()] {
      self->m_closed = true;
      asio::error_code ignored;
      self->m_pipe.close(ignored); // pending writes end with operation_aborted
    });
  }

private:
  struct Pending {
    std::string data;
    Done done;
  };

  void next() {
    if (m_queue.empty())
      return;
    asio::async_write(
        m_pipe, asio::buffer(m_queue.front().data),
        asio::bind_executor(
            m_strand, [self = shared_from_this()](const asio::error_code &ec, std::size_t) {
              auto done = std::move(self->m_queue.front().done);
              self->m_queue.pop_front();
              int error = ec == asio::error::operation_aborted ? EPIPE : ec.value();
              done(ec ? Result<void>(fail(platform::os_error_text(error))) : Result<void>());
              self->next();
            }));
  }

  asio::strand<asio::io_context::executor_type> m_strand;
  asio::posix::stream_descriptor m_pipe;
  std::deque<Pending> m_queue;
  bool m_closed = false;
};

struct Table {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Input>> sessions;
};

// Never destroyed: sessions outlive the run time at exit, and nothing of them is stopped then.
Table &terminal_sessions() {
  static Table *table = new Table;
  return *table;
}

// CR LF to LF first, then every LF to CR LF; a lone CR stays.
std::string normalise_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (text[i] == '\n')
      out += '\r';
    out += text[i];
  }
  return out;
}

struct Reader : std::enable_shared_from_this<Reader> {
  Reader(asio::io_context &io, int fd, App &app, std::string event, const char *type)
      : pipe(io, fd), app(app), event(std::move(event)), type(type) {}

  void next() {
    pipe.async_read_some(asio::buffer(buffer), [self = shared_from_this()](
                                                   const asio::error_code &ec, std::size_t n) {
      if (ec || n == 0)
        return; // end of the stream, or a read error: the reader ends quietly
      auto text = normalise_line_ends(platform::utf8_lossy(std::string_view(self->buffer, n)));
      records::TerminalOutput output{records::TerminalOutput::Output{std::move(text), self->type}};
      (void)self->app.emit(self->event, records::answer_text(output));
      self->next();
    });
  }

  asio::posix::stream_descriptor pipe;
  App &app;
  std::string event;
  const char *type;
  char buffer[1024];
};

void forward_stream_output(asio::io_context &io, int fd, App &app, const std::string &event,
                           const char *type) {
  std::make_shared<Reader>(io, fd, app, event, type)->next();
}

void write_initial_input(asio::io_context &io, std::string id, std::shared_ptr<Input> input,
                         std::string text) {
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(500));
  timer->async_wait([timer, id = std::move(id), input = std::move(input),
                     text = std::move(text)](const asio::error_code &ec) mutable {
    if (ec)
      return;
    auto &table = terminal_sessions();
    {
      std::lock_guard lock(table.mutex);
      auto it = table.sessions.find(id);
      // Only into its own shell: a later start under the same id has a first input of its own.
      if (it == table.sessions.end() || it->second != input)
        return;
    }
    input->write(std::move(text), [](Result<void>) {});
  });
}

void watch_process(asio::io_context &io, pid_t pid, std::string id, App &app,
                   std::shared_ptr<Input> input, std::optional<std::string> batch) {
  platform::watch_exit(io, pid,
                       [id = std::move(id), &app, input = std::move(input),
                        batch = std::move(batch)](Result<int> code) {
                         using records::TerminalOutput;
                         TerminalOutput output;
                         if (code) {
                           log_line("Process exited with code: " + std::to_string(*code) +
                                    ", success: " + (*code == 0 ? "1" : "0"));
                           output.variant = TerminalOutput::Exit{*code, *code == 0};
                         } else {
                           output.variant =
                               TerminalOutput::Failure{"Process error: " + code.error()};
                         }
                         (void)app.emit("terminal-output-" + id, records::answer_text(output));
                         if (batch) {
                           std::error_code ec;
                           std::filesystem::remove(*batch, ec);
                         }
                         std::shared_ptr<Input> removed;
                         {
                           auto &table = terminal_sessions();
                           std::lock_guard lock(table.mutex);
                           auto it = table.sessions.find(id);
                           if (it != table.sessions.end()) {
                             removed = std::move(it->second);
                             table.sessions.erase(it);
                           }
                         }
                         if (removed)
                           removed->close();
                         input->close();
                       });
}

} // namespace

Result<std::string> execute_command_stream(commands::Context &c) {
  auto id = c.args.text("sessionId");
  if (!id)
    return std::move(id).take_error();
  auto run_args = read_shell_run_args(c.args, CommandText::Required);
  if (!run_args)
    return std::move(run_args).take_error();
  const std::string &command = *run_args->command;

  log_line("Executing command with streaming: " + run_args->shell + " " + command);
  auto shell = parse_shell(run_args->shell);
  if (!shell)
    return fail(unsupported_shell(run_args->shell));

  platform::SpawnRequest request;
  request.program = shell_program(*shell);
  request.working_directory = run_args->working_directory;
  request.in = request.out = request.err = platform::Stdio::Pipe;
  std::optional<std::string> first_input = command + "\n";
  std::optional<std::string> batch;
  switch (*shell) {
  case Shell::Cmd:
    if (is_multi_line(command)) {
      auto path = create_temp_batch_file(command, std::nullopt, false, "stream");
      if (!path)
        return std::move(path).take_error();
      batch = *path;
      request.args = {"/C", *path};
      first_input.reset();
    } else {
      request.args = {"/Q", "/K"};
    }
    break;
  case Shell::Powershell:
    request.args = {"-NoExit", "-NoLogo"};
    break;
  case Shell::Bash:
  case Shell::Sh:
    request.args = {"-i"};
    break;
  }

  auto child = platform::spawn(request);
  if (!child) {
    // Nothing will run it: the batch file of a failed start goes at once.
    if (batch) {
      std::error_code ec;
      std::filesystem::remove(*batch, ec);
    }
    return fail("Failed to spawn command: " + child.error());
  }

  auto &io = c.pool.io();
  std::string event = "terminal-output-" + *id;
  forward_stream_output(io, child->out, c.app, event, "stdout");
  forward_stream_output(io, child->err, c.app, event, "stderr");
  auto input = std::make_shared<Input>(io, child->in);
  std::shared_ptr<Input> replaced;
  {
    auto &table = terminal_sessions();
    std::lock_guard lock(table.mutex);
    auto &slot = table.sessions[*id];
    replaced = std::move(slot);
    slot = input;
  }
  if (replaced)
    replaced->close();
  if (first_input)
    write_initial_input(io, *id, input, std::move(*first_input));
  watch_process(io, child->pid, *id, c.app, input, batch);
  return std::string("null");
}

Result<std::string> send_terminal_input(commands::Context &c) {
  auto id = c.args.text("sessionId");
  if (!id)
    return std::move(id).take_error();
  auto text = c.args.text("input");
  if (!text)
    return std::move(text).take_error();

  std::shared_ptr<Input> input;
  {
    auto &table = terminal_sessions();
    std::lock_guard lock(table.mutex);
    auto it = table.sessions.find(*id);
    if (it == table.sessions.end())
      return fail("No active process found for session: " + *id);
    input = it->second;
  }
  // Only this call waits while the shell does not read; pipes need no flush.
  auto written = std::make_shared<std::promise<Result<void>>>();
  auto future = written->get_future();
  input->write(std::move(*text), [written](Result<void> r) { written->set_value(std::move(r)); });
  Result<void> result = fail(platform::os_error_text(EPIPE));
  try {
    result = future.get();
  } catch (const std::future_error &) {
    // the run time shut down before the write ended
  }
  if (!result)
    return fail("Failed to write to stdin: " + result.error());
  return std::string("null");
}

} // namespace tsl::actions
