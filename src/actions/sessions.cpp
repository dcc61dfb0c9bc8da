// Streamed sessions: a long-lived shell whose output goes to the pages as "terminal-output-<id>"
// events and whose input comes from send_terminal_input, all of it on the io context: no thread
// waits while a shell runs or a write waits. The session table's lock guards only the map: writes
// go through each session's own queue, so a shell that does not read its input holds up nothing
// but the input to that same shell, and inputs to one shell keep their order.
#include "actions/actions.h"
#include "actions/internal.h"
#include "actions/shell_run_args.h"

#include "core/log.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/utf8.h"

#include <asio/bind_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <utility>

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
  out.reserve(text.size() + text.size() / 4 + 16);
  // The text between line ends is copied a stretch at a time.
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end; // of the text before this line end
    if (text[i] == '\n')
      end = i;
    else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      end = i++;
    else
      continue;
    out.append(text.substr(copied, end - copied));
    out += "\r\n";
    copied = i + 1;
  }
  out.append(text.substr(copied));
  return out;
}

// The output side of one session: both pipes and the end of the shell on one strand, so that the
// session's events keep their order. Once the shell has ended, what its pipes then hold is sent,
// then "exit"; whatever a program it left behind writes later is read and dropped, so that it
// never blocks on a full pipe.
class Output : public std::enable_shared_from_this<Output> {
public:
  Output(asio::io_context &io, const platform::Child &child, App &app, std::string id,
         std::shared_ptr<Input> input, std::optional<std::string> batch)
      : m_io(io), m_strand(asio::make_strand(io)),
        m_pipes{Pipe{{m_strand, child.out}, "stdout", asio::steady_timer(m_strand)},
                Pipe{{m_strand, child.err}, "stderr", asio::steady_timer(m_strand)}},
        m_app(app), m_id(std::move(id)), m_event("terminal-output-" + m_id),
        m_input(std::move(input)), m_batch(std::move(batch)) {
    for (auto &pipe : m_pipes) {
      asio::error_code ignored;
      pipe.stream.non_blocking(true, ignored); // the reads happen here, on the strand
    }
  }

  void start(pid_t pid) {
    asio::post(m_strand, [self = shared_from_this(), pid] {
      for (auto &pipe : self->m_pipes)
        self->wait(pipe);
      platform::watch_exit(self->m_io, pid, [self](Result<int> code) {
        asio::post(self->m_strand,
                   [self, code = std::move(code)]() mutable { self->ended(std::move(code)); });
      });
    });
  }

private:
  struct Pipe {
    asio::posix::stream_descriptor stream;
    const char *type;
    asio::steady_timer pause;
  };
  enum class Read { Data, Empty, Closed };
  static constexpr std::size_t backlog_bytes = 4 * 1024 * 1024;
  static constexpr std::chrono::milliseconds backlog_check{2};

  void wait(Pipe &pipe) {
    pipe.stream.async_wait(asio::posix::stream_descriptor::wait_read,
                           [self = shared_from_this(), &pipe](const asio::error_code &ec) {
                             if (ec)
                               return; // shutting down
                             if (self->read(pipe) != Read::Closed)
                               self->next(pipe);
                           });
  }

  // The pages take output slower than a shell can write it: while much of it has not reached
  // them yet, the pipe is left to fill and the shell waits, instead of the backlog growing
  // without end (and its building crowding out the pages). Once the shell has ended, what is
  // read goes nowhere, so it never waits.
  void next(Pipe &pipe) {
    if (m_ended || m_app.events_waiting() < backlog_bytes)
      return wait(pipe);
    pipe.pause.expires_after(backlog_check);
    pipe.pause.async_wait([self = shared_from_this(), &pipe](const asio::error_code &ec) {
      if (!ec)
        self->next(pipe);
    });
  }

  // One chunk from the pipe, sent on while the shell runs. A read error ends the stream quietly.
  Read read(Pipe &pipe, std::size_t most = sizeof m_buffer, std::size_t *got = nullptr) {
    asio::error_code ec;
    std::size_t n = pipe.stream.read_some(asio::buffer(m_buffer, most), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again)
      return Read::Empty;
    if (ec || n == 0) {
      asio::error_code ignored;
      pipe.stream.close(ignored);
      return Read::Closed;
    }
    if (got)
      *got = n;
    if (!m_ended) {
      auto text = normalise_line_ends(platform::utf8_lossy(std::string_view(m_buffer, n)));
      records::TerminalOutput output{records::TerminalOutput::Output{std::move(text), pipe.type}};
      (void)m_app.emit(m_event, records::answer_text(output));
    }
    return Read::Data;
  }

  void ended(Result<int> code) {
    // All the shell wrote is in its pipes now; what a program it left behind writes from here on
    // is not the session's.
    for (auto &pipe : m_pipes) {
      int left = 0;
      if (!pipe.stream.is_open() || ::ioctl(pipe.stream.native_handle(), FIONREAD, &left) != 0)
        continue;
      for (auto rest = static_cast<std::size_t>(left); rest > 0;) {
        std::size_t got = 0;
        if (read(pipe, std::min(rest, sizeof m_buffer), &got) != Read::Data)
          break;
        rest -= got;
      }
    }
    // The entry under the id goes with the shell, also when a later start took it over, and before
    // "exit" is sent: a page that has seen it finds the session gone.
    std::shared_ptr<Input> removed;
    {
      auto &table = terminal_sessions();
      std::lock_guard lock(table.mutex);
      auto it = table.sessions.find(m_id);
      if (it != table.sessions.end()) {
        removed = std::move(it->second);
        table.sessions.erase(it);
      }
    }
    if (removed)
      removed->close();
    m_input->close();
    if (m_batch) {
      std::error_code ec;
      std::filesystem::remove(*m_batch, ec);
    }
    m_ended = true;
    using records::TerminalOutput;
    TerminalOutput output;
    if (code) {
      log_line("Process exited with code: " + std::to_string(*code) +
               ", success: " + (*code == 0 ? "1" : "0"));
      output.variant = TerminalOutput::Exit{*code, *code == 0};
    } else {
      output.variant = TerminalOutput::Failure{"Process error: " + code.error()};
    }
    (void)m_app.emit(m_event, records::answer_text(output));
  }

  asio::io_context &m_io;
  asio::strand<asio::io_context::executor_type> m_strand;
  Pipe m_pipes[2];
  App &m_app;
  std::string m_id, m_event;
  std::shared_ptr<Input> m_input;
  std::optional<std::string> m_batch;
  bool m_ended = false;
  char m_buffer[1024];
};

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
    input->write(std::move(text), [](const Result<void> &) {});
  });
}

// The answer to one send_terminal_input: given when the write ends, or as a broken pipe when the
// run time shut down before it could.
class Written {
public:
  explicit Written(std::shared_ptr<commands::Answer> answer) : m_answer(std::move(answer)) {}
  ~Written() {
    if (m_answer)
      answer(fail(platform::os_error_text(EPIPE)));
  }
  void answer(const Result<void> &r) {
    auto answer = std::exchange(m_answer, nullptr);
    if (r)
      answer->resolve("null");
    else
      answer->reject("Failed to write to stdin: " + r.error());
  }

private:
  std::shared_ptr<commands::Answer> m_answer;
};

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
    // Over pipes readline would echo every line it reads, and the terminal page echoes the line
    // it sends already. Long options go before the short ones, or bash does not take them.
    request.args = {"--noediting", "-i"};
    break;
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
  auto input = std::make_shared<Input>(io, child->in);
  auto output = std::make_shared<Output>(io, *child, c.app, *id, input, std::move(batch));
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
  output->start(child->pid);
  return std::string("null");
}

void send_terminal_input(commands::Context &c, std::shared_ptr<commands::Answer> answer) {
  auto id = c.args.text("sessionId");
  if (!id)
    return answer->reject(id.error());
  auto text = c.args.text("input");
  if (!text)
    return answer->reject(text.error());

  std::shared_ptr<Input> input;
  {
    auto &table = terminal_sessions();
    std::lock_guard lock(table.mutex);
    auto it = table.sessions.find(*id);
    if (it == table.sessions.end())
      return answer->reject("No active process found for session: " + *id);
    input = it->second;
  }
  // Answered when the write ends, while no thread waits for it; pipes need no flush.
  input->write(std::move(*text), [written = std::make_shared<Written>(std::move(answer))](
                                     const Result<void> &r) { written->answer(r); });
}

} // namespace tsl::actions
