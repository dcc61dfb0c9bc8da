/*
 * Starts shells as terminal sessions through the bench's commands, types into them, and judges
 * them by the events the app records under "terminal-output-" plus the session id. A test usually
 * starts a shell, waits for a piece of output or for the exit event, then reads the recorded
 * events back and compares text, order or counts. Output events carry "data", while the exit event
 * carries "code" and "success". Processes, pipes and events move on their own time, so a check on
 * something that may still be under way has to wait for it, and a baseline count needs the earlier
 * children gone first.
 */
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

using namespace tsl;
using namespace tsl::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Sessions : public ::testing::Test {
protected:
  void SetUp() override {
    action_world();
    clear_records();
  }
  // Everything the session sent on one stream, joined.
  std::string stream_of(const std::string &id, const std::string &type) {
    std::string out;
    // All sessions share one event list, hence the filter by name. Joining the pieces lets a
    // search find text that was split between two events.
    for (const auto &e : bench.app.events()) {
      if (e.name != "terminal-output-" + id)
        continue;
      auto v = json::parse(e.payload, json::Mode::Arguments);
      if (v->find("type")->as_string() == type)
        out += v->find("data")->as_string();
    }
    return out;
  }
  // Output may still be on its way when the exit has been told.
  bool wait_for_output(const std::string &id, const std::string &text,
                       const std::string &type = "stdout") {
    return eventually([&] { return stream_of(id, type).find(text) != std::string::npos; });
  }
  // Scans the whole list on every wake, so an exit told before the call is found too. It gives the
  // first exit under the id, which matters when two shells shared it, and nothing when the limit
  // runs out. The payload is returned as raw text so that callers can compare the order of its
  // members.
  std::optional<std::string> exit_payload(const std::string &id,
                                          std::chrono::milliseconds limit = 20s) {
    std::optional<std::string> found;
    bench.app.wait_events(
        [&](const std::vector<Event> &events) {
          for (const auto &e : events)
            if (e.name == "terminal-output-" + id &&
                e.payload.find("\"type\":\"exit\"") != std::string::npos) {
              found = e.payload;
              return true;
            }
          return false;
        },
        limit);
    return found;
  }
  // Only the command is quoted; id and shell go into the JSON as they are. The extra text lands
  // right behind the command's value, so it must begin with a comma, as in
  // ,"workingDirectory":"/no/such/dir".
  Bench::Answer start(const std::string &id, const std::string &shell, const std::string &command,
                      const std::string &extra = "") {
    return bench.call("execute_command_stream", R"({"sessionId":")" + id + R"(","shell":")" +
                                                    shell + R"(","command":)" +
                                                    json::quote(command) + extra + "}");
  }
  // No line end is added: a shell waiting for a line goes on only if the text brings its own "\n".
  Bench::Answer input(const std::string &id, const std::string &text) {
    return bench.call("send_terminal_input",
                      R"({"sessionId":")" + id + R"(","input":)" + json::quote(text) + "}");
  }
  // GoogleTest makes a new fixture object for each test, so events and sessions start empty every
  // time and ids need to be unique only within one test.
  Bench bench;
};

TEST_F(Sessions, ShellReadsFirstInputThenTypedInputAndEnds) {
  // The sum tells output from echo: a shell that ran the line prints first-2, while an echo would
  // show first-$((1+1)).
  auto a = start("s1", "bash", "echo first-$((1+1))");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, "null");
  ASSERT_TRUE(wait_for_output("s1", "first-2\r\n")) << stream_of("s1", "stdout");
  EXPECT_EQ(input("s1", "").text, "null");
  auto typed = input("s1", "echo typed; exit 7\n");
  EXPECT_TRUE(typed.ok) << typed.text;
  auto exit = exit_payload("s1");
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, R"({"code":7,"success":false,"type":"exit"})");
  EXPECT_TRUE(wait_for_output("s1", "typed\r\n"));
  // The page echoes what it sends; the shell must not echo it once more on either stream.
  for (const char *type : {"stdout", "stderr"})
    for (const char *line : {"echo first-", "echo typed"})
      EXPECT_EQ(stream_of("s1", type).find(line), std::string::npos)
          << type << " echoes \"" << line << "\": " << stream_of("s1", type);
  // The entry goes with the shell.
  EXPECT_TRUE(eventually([&] { return !input("s1", "x").ok; }));
  // The entry may outlast the exit event for a moment, hence the wait above. Once one input has
  // been refused, the next can be checked for its exact text.
  EXPECT_EQ(input("s1", "x").text, "No active process found for session: s1");
}

TEST_F(Sessions, OutputIsChunkedAndLineEndsBecomeCrLf) {
  // Covers each kind of line end: "\r\n" stays, a lone "\n" gains a "\r", a lone "\r" stays, and
  // "\r\r\n" does not grow a third "\r".
  ASSERT_TRUE(start("s2", "sh",
                    "printf 'a\\r\\nb\\nc\\rd|x\\r\\r\\n|'; head -c 2500 /dev/zero | tr '\\0' z; "
                    "printf 'E' >&2; exit 0")
                  .ok);
  ASSERT_TRUE(exit_payload("s2"));
  ASSERT_TRUE(wait_for_output("s2", std::string(2500, 'z')));
  auto out = stream_of("s2", "stdout");
  EXPECT_NE(out.find("a\r\nb\r\nc\rd|x\r\r\n|"), std::string::npos) << out;
  for (const auto &e : bench.app.events()) {
    auto v = json::parse(e.payload, json::Mode::Arguments);
    // The exit event has no data, so only output events are measured.
    if (auto d = v->find("data")) {
      EXPECT_LE(d->as_string().size(), 1024u + 200u); // CRs may be added
    }
  }
  // Three is the least possible: even at the 1224 bytes allowed above, two events would carry 2448
  // of the 2500 z.
  std::size_t z_chunks = 0;
  for (const auto &e : bench.app.events())
    z_chunks += e.payload.find("zzz") != std::string::npos;
  EXPECT_GE(z_chunks, 3u);
  EXPECT_TRUE(wait_for_output("s2", "E", "stderr"));
  // Payload members in alphabetical order.
  EXPECT_EQ(bench.app.events().front().payload.rfind("{\"data\":", 0), 0u);
}

TEST_F(Sessions, AShellWaitsWhileThePagesAreBehindAndLosesNothing) {
  // The pages take 16 KiB a millisecond; the shell writes 20 MB as fast as it can.
  bench.app.pace_pages();
  // At 16 KiB a turn this takes about 1221 turns, so the shell stays ahead of the pages for most
  // of the run.
  const std::size_t total = 20'000'000;
  ASSERT_TRUE(
      start("paced", "sh", "head -c " + std::to_string(total) + " /dev/zero | tr '\\0' Z; exit 0")
          .ok);
  // The exit comes last, after all of the output.
  const auto exited = [](const std::vector<Event> &events) {
    // Looks only at the last event: output arriving behind the exit would keep this false until
    // the deadline.
    return !events.empty() && events.back().payload.find("\"exit\"") != std::string::npos;
  };
  bool ended = false;
  for (auto end = std::chrono::steady_clock::now() + 60s;
       !ended && std::chrono::steady_clock::now() < end;) {
    // The test plays the pages here. The wait of at most 1 ms sets the pace, and it must be short,
    // because nothing more is taken while it lasts.
    bench.app.take_event_bytes(16 * 1024);
    ended = bench.app.wait_events(exited, 1ms);
  }
  ASSERT_TRUE(ended);
  auto out = stream_of("paced", "stdout");
  // The count must match exactly: fewer means lost output, more means output sent twice.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'Z'), std::ptrdiff_t(total));
  // A few MiB in all, not the whole output.
  EXPECT_LT(bench.app.most_waiting(), 6u * 1024 * 1024);
}

TEST_F(Sessions, ExitComesAfterEveryOutputOfTheSession) {
  // Each shell leaves far more in its pipes than one read takes just before it ends.
  struct Case {
    const char *id, *command;
    std::size_t out, err; // how many Z on stdout and Y on stderr
  };
  const Case cases[] = {
      {"order-out", "head -c 100000 /dev/zero | tr '\\0' Z; exit 3", 100000, 0},
      {"order-err", "head -c 70000 /dev/zero | tr '\\0' Y >&2; exit 3", 0, 70000},
      {"order-both",
       "head -c 100000 /dev/zero | tr '\\0' Z; head -c 70000 /dev/zero | tr '\\0' Y >&2; exit 3",
       100000, 70000},
  };
  // All the shells are started before the first is waited for, so their outputs may interleave in
  // the shared list.
  for (const auto &c : cases)
    ASSERT_TRUE(start(c.id, "sh", c.command).ok);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    // There is deliberately no wait for output after this: the counts below are taken from what
    // stands before the exit event, so a late piece shows up as a short count.
    ASSERT_TRUE(exit_payload(c.id));
    // What came before the exit event, stream by stream, without the shell's own messages.
    std::size_t out = 0, err = 0, after_exit = 0;
    bool exited = false;
    for (const auto &e : bench.app.events()) {
      if (e.name != std::string("terminal-output-") + c.id)
        continue;
      auto v = json::parse(e.payload, json::Mode::Arguments);
      auto type = v->find("type")->as_string();
      if (type == "exit") {
        EXPECT_EQ(e.payload, R"({"code":3,"success":false,"type":"exit"})");
        exited = true;
      } else if (exited) {
        ++after_exit;
      } else {
        auto data = v->find("data")->as_string();
        (type == "stdout" ? out : err) +=
            std::count(data.begin(), data.end(), type == "stdout" ? 'Z' : 'Y');
      }
    }
    EXPECT_EQ(after_exit, 0u) << "output events after the exit event";
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(Sessions, AProgramLeftBehindNeitherHoldsUpTheExitNorSendsAfterIt) {
  // The subshell inherits the session's stdout and keeps it open after the shell has left with 4.
  // The file is touched only after the 300000 bytes are through, so a write stuck on a full pipe
  // would keep it from appearing.
  auto done = action_world().root.path() / "left-behind.done";
  // Writes far more than a pipe holds once the shell has gone, then says it got through.
  ASSERT_TRUE(start("left", "sh",
                    "(sleep 0.5; head -c 300000 /dev/zero | tr '\\0' L; touch " + done.string() +
                        ") & exit 4")
                  .ok);
  auto exit = exit_payload("left");
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, R"({"code":4,"success":false,"type":"exit"})");
  EXPECT_TRUE(eventually([&] { return fs::exists(done); })) << "its writes were not read";
  bool exited = false;
  for (const auto &e : bench.app.events()) {
    if (e.name != "terminal-output-left")
      continue;
    EXPECT_FALSE(exited) << "sent after the exit event: " << e.payload.substr(0, 80);
    // Set after the check, so the exit event itself passes and only what follows it fails.
    exited = exited || e.payload.find("\"type\":\"exit\"") != std::string::npos;
  }
}

TEST_F(Sessions, StartFailuresRejectAndSendNothing) {
  auto a = start("s3", "sh", "true", R"(,"workingDirectory":"/no/such/dir")");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "Failed to spawn command: No such file or directory (os error 2)");
  // Needs a search path with neither powershell nor pwsh, since the one falls back to the other.
  a = start("s3", "powershell", "x");
  EXPECT_EQ(a.text, "Failed to spawn command: program not found");
  // Shell names are matched with their case, so this is refused as unsupported before any program
  // is looked for.
  a = start("s3", "PowerShell", "x");
  EXPECT_EQ(a.text, "Unsupported shell: PowerShell");
  EXPECT_TRUE(bench.app.events().empty());
  EXPECT_EQ(input("s3", "x").text, "No active process found for session: s3");
}

TEST_F(Sessions, CmdOneLineGetsQKAndFirstInputMultiLineABatchFile) {
  ASSERT_TRUE(start("c1", "cmd", "echo from-cmd; exit 0").ok);
  ASSERT_TRUE(exit_payload("c1"));
  EXPECT_TRUE(wait_for_output("c1", "from-cmd\r\n"));
  auto argv = recorded("cmd");
  ASSERT_EQ(argv.size(), 1u);
  // The command is not among the arguments: a single line reaches cmd as its first input, which is
  // why its output can still be waited for above.
  EXPECT_EQ(argv[0], (std::vector<std::string>{"/Q", "/K"}));

  // Without this the record of c1 would still be there and the count below would be two.
  clear_records();
  ASSERT_TRUE(start("c2", "cmd", "echo a\necho b").ok);
  auto exit = exit_payload("c2");
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, R"({"code":0,"success":true,"type":"exit"})");
  EXPECT_TRUE(wait_for_output("c2", "@echo on\r\necho a\r\necho b\r\n"));
  argv = recorded("cmd");
  ASSERT_EQ(argv.size(), 1u);
  ASSERT_EQ(argv[0].size(), 2u);
  EXPECT_EQ(argv[0][0], "/C");
  EXPECT_EQ(fs::path(argv[0][1]).filename().string().rfind("tsl_stream_", 0), 0u);
  // The batch file may go a little after the exit event, so its removal is waited for.
  EXPECT_TRUE(eventually([&] { return !fs::exists(argv[0][1]); }));
}

TEST_F(Sessions, AShellThatDoesNotReadHoldsUpNoOtherSession) {
  auto pid_file = action_world().root.path() / "stuck.pid";
  ASSERT_TRUE(start("stuck", "sh", "echo $$ > " + pid_file.string() + "; sleep 600").ok);
  // The redirection creates the file before echo writes to it, so existence alone could still mean
  // an empty file and no pid.
  ASSERT_TRUE(eventually([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
  // Far more than a pipe holds: this write cannot end while the shell sleeps.
  auto blocked =
      bench.send("send_terminal_input",
                 R"({"sessionId":"stuck","input":)" + json::quote(std::string(1 << 20, 'x')) + "}");
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(blocked->answered());

  ASSERT_TRUE(start("free", "sh", "echo started").ok);
  ASSERT_TRUE(wait_for_output("free", "started"));
  for (int i = 0; i < 5; ++i) {
    auto a = input("free", "echo line" + std::to_string(i) + "\n");
    ASSERT_TRUE(a.ok) << a.text;
  }
  ASSERT_TRUE(input("free", "exit 0\n").ok);
  ASSERT_TRUE(exit_payload("free", 30s)) << "a stuck session held up another one";
  ASSERT_TRUE(wait_for_output("free", "line4\r\n"));
  auto out = stream_of("free", "stdout");
  // Each line must be found no earlier than the one before it, which shows that inputs are written
  // in the order they were sent.
  std::size_t last = 0;
  for (int i = 0; i < 5; ++i) {
    auto at = out.find("line" + std::to_string(i) + "\r\n");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GE(at, last);
    last = at;
  }

  // End the stuck shell ourselves (by its own pid): its pending input then fails.
  std::ifstream in(pid_file);
  pid_t pid = 0;
  in >> pid;
  // This must hold before the kill: with 0 the signal would go to the test program's own process
  // group. The negated pid reaches the whole group, so the sleep ends together with its shell.
  ASSERT_GT(pid, 0);
  ::kill(-pid, SIGKILL);
  ASSERT_TRUE(blocked->wait(10s));
  EXPECT_FALSE(blocked->ok());
  EXPECT_EQ(blocked->text().rfind("Failed to write to stdin: ", 0), 0u) << blocked->text();
}

TEST_F(Sessions, RunningShellsAndWaitingWritesHoldNoWorker) {
  // One worker for every command: a session or a write that held it would stop all the rest.
  Bench one(1);
  auto pid_file = action_world().root.path() / "deaf.pid";
  // The fixture's helpers talk to the other bench, so this one needs its own, with a 10 s limit in
  // case the single worker is held.
  auto start_in = [&](const std::string &id, const std::string &command) {
    return one.call("execute_command_stream",
                    R"({"sessionId":")" + id + R"(","shell":"sh","command":)" +
                        json::quote(command) + "}",
                    10s);
  };
  ASSERT_TRUE(start_in("deaf", "echo $$ > " + pid_file.string() + "; sleep 600").ok);
  ASSERT_TRUE(eventually([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  // Ends the deaf shell (by its own pid) also when a check below fails, before the pool goes.
  struct Ender {
    pid_t pid;
    // The pid is zeroed before the signal is sent, so the destructor does not signal again, when
    // the number might belong to another process.
    void end() { ::kill(-std::exchange(pid, 0), SIGKILL); }
    ~Ender() {
      if (pid > 0)
        end();
    }
  } ender{pid};

  auto blocked = one.send("send_terminal_input", R"({"sessionId":"deaf","input":)" +
                                                     json::quote(std::string(1 << 20, 'x')) + "}");
  // Each round needs the only worker twice, for a start and for a write, while the deaf shell runs
  // and its 1 MiB write is pending.
  for (int i = 0; i < 3; ++i) {
    auto id = "next" + std::to_string(i);
    auto started = start_in(id, "read line; echo got-$line; exit 0");
    EXPECT_TRUE(started.ok) << started.text;
    auto typed =
        one.call("send_terminal_input", R"({"sessionId":")" + id + R"(","input":"word\n"})", 10s);
    EXPECT_TRUE(typed.ok) << typed.text;
  }
  // Shows that the large write was still waiting through all the rounds, so they really ran beside
  // it.
  EXPECT_FALSE(blocked->answered());

  ender.end();
  ASSERT_TRUE(blocked->wait(10s));
  EXPECT_EQ(blocked->text().rfind("Failed to write to stdin: ", 0), 0u) << blocked->text();
}

TEST_F(Sessions, ASecondStartUnderTheSameIdTakesTheEntry) {
  ASSERT_TRUE(start("dup", "sh", "echo reading; read line; echo first-got-$line").ok);
  ASSERT_TRUE(wait_for_output("dup", "reading\r\n")); // the first input has been read
  ASSERT_TRUE(start("dup", "sh", "echo second-ready").ok);
  // The first shell's input was closed: its read ends empty and the shell ends.
  auto exit = exit_payload("dup");
  ASSERT_TRUE(exit);
  // The line end directly after "first-got-" shows that read returned an empty line and not the
  // second shell's text.
  EXPECT_TRUE(wait_for_output("dup", "first-got-\r\n"));
  // The first shell's end removed the entry under the id.
  EXPECT_TRUE(eventually([&] { return !input("dup", "").ok; }));
  EXPECT_EQ(input("dup", "x").text, "No active process found for session: dup");
}

TEST_F(Sessions, ManySessionsLeaveNoZombieAndNoDescriptor) {
  ASSERT_TRUE(start("warm", "sh", "exit 0").ok);
  ASSERT_TRUE(exit_payload("warm"));
  ASSERT_TRUE(children_gone());
  // Counted only after one whole session has come and gone, so descriptors made once at first use
  // are in the baseline and those of the warm-up shell are not.
  auto fds = open_descriptor_count();
  for (int i = 0; i < 30; ++i) {
    auto id = "many" + std::to_string(i);
    ASSERT_TRUE(start(id, i % 2 ? "bash" : "sh", "echo hi; exit 0").ok);
  }
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(exit_payload("many" + std::to_string(i)));
  // Two lines, so that the batch file's path is covered by the counts as well.
  ASSERT_TRUE(start("mb", "cmd", "a\nb").ok);
  ASSERT_TRUE(exit_payload("mb"));
  EXPECT_TRUE(children_gone());
  EXPECT_EQ(zombie_children(), 0u);
  EXPECT_EQ(child_count(), 0u);
  EXPECT_TRUE(eventually([&] { return open_descriptor_count() == fds; }))
      << open_descriptor_count() << " descriptors, " << fds << " before";
}

} // namespace
