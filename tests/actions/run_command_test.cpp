#include "platform/process.h"
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace tsl;
using namespace tsl::testing;
namespace fs = std::filesystem;

namespace {

struct RunResult {
  bool success;
  std::string out, err;
  std::optional<int64_t> code;
  std::optional<std::string> error;
};

RunResult parse_result(const std::string &text) {
  auto v = json::parse(text, json::Mode::Arguments);
  EXPECT_TRUE(v) << text;
  RunResult r{};
  EXPECT_EQ(v->as_object().size(), 5u);
  EXPECT_EQ(v->as_object()[0].key, "success");
  r.success = v->find("success")->as_bool();
  r.out = v->find("stdout")->as_string();
  r.err = v->find("stderr")->as_string();
  if (auto c = v->find("exitCode"); !c->is_null())
    r.code = c->type() == json::Value::Type::UInt ? int64_t(c->as_uint()) : c->as_int();
  if (auto e = v->find("error"); !e->is_null())
    r.error = e->as_string();
  return r;
}

class RunCommand : public ::testing::Test {
protected:
  void SetUp() override {
    action_world();
    clear_records();
  }
  RunResult run(const std::string &args) {
    auto a = bench.call("execute_command", args);
    EXPECT_TRUE(a.ok) << a.text;
    return parse_result(a.text);
  }
  Bench bench;
};

std::vector<fs::path> batch_files(const std::string &tag) {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().rfind("tsl_" + tag + "_", 0) == 0)
      out.push_back(e.path());
  return out;
}

TEST_F(RunCommand, CollectsOutputAndExitCodes) {
  auto r = run(R"({"shell":"sh","command":"printf 'out'; printf 'err' >&2; exit 3"})");
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.error, std::nullopt);

  r = run(R"({"shell":"bash","command":"echo hello","timeoutSeconds":null,"extra":5})");
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.out, "hello\n");
  EXPECT_EQ(r.code, 0);

  r = run(R"({"shell":"sh","command":"printf 'a\\377b'"})");
  EXPECT_EQ(r.out, "a\xEF\xBF\xBD"
                   "b");

  // Far more than a pipe holds, on both pipes.
  r = run(R"({"shell":"sh","command":"head -c 1000000 /dev/zero | tr '\\0' a; )"
          R"(head -c 300000 /dev/zero | tr '\\0' b >&2"})");
  EXPECT_TRUE(r.out == std::string(1000000, 'a')) << r.out.size();
  EXPECT_TRUE(r.err == std::string(300000, 'b')) << r.err.size();

  // Standard input is the null device: a read ends at once.
  r = run(R"({"shell":"sh","command":"cat; echo done"})");
  EXPECT_EQ(r.out, "done\n");

  // Children run in a session of their own, without a controlling terminal.
  r = run(R"({"shell":"sh","command":"ps -o sid= -p $$; echo $$"})");
  std::istringstream ids(r.out);
  std::string sid, pid;
  ids >> sid >> pid;
  EXPECT_EQ(sid, pid);
}

TEST_F(RunCommand, TextsReachTheShellUnchangedAsOneArgument) {
  const std::string text = "echo \"a  b\" '$HOME' `x` $(y) ; & | > < ^ % ! \\ \"\"";
  auto r = run(R"({"shell":"cmd","command":)" + json::quote(text) + "}");
  EXPECT_TRUE(r.success) << r.err;
  auto argv = recorded("cmd");
  ASSERT_EQ(argv.size(), 1u);
  EXPECT_EQ(argv[0], (std::vector<std::string>{"/C", text}));
  EXPECT_EQ(r.out, text + "\n");

  // sh receives the text as its -c script: what it prints is its own reading of it.
  r = run(R"({"shell":"sh","command":"printf '[%s]' \"$0\" ''","workingDirectory":"/"})");
  EXPECT_EQ(r.out, "[sh][]");
}

TEST_F(RunCommand, StartFailuresAreAnsweredInTheResult) {
  auto r = run(R"({"shell":"sh","command":"true","workingDirectory":"/no/such/dir"})");
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.error, "Failed to execute command: No such file or directory (os error 2)");
  EXPECT_EQ(r.code, std::nullopt);
  EXPECT_EQ(r.out, "");

  r = run(R"({"shell":"powershell","command":"Get-Date"})");
  EXPECT_EQ(r.error, "Failed to execute command: program not found");

  for (auto shell : {"pwsh", "CMD", "bash "}) {
    auto a =
        bench.call("execute_command", R"({"shell":")" + std::string(shell) + R"(","command":"x"})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "Unsupported shell: " + std::string(shell));
  }
  auto a = bench.call("execute_command",
                      R"({"shell":"sh","command":"touch never","timeoutSeconds":2.5})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text.rfind(
                "invalid args `timeoutSeconds` for command `execute_command`: invalid type: ", 0),
            0u)
      << a.text;
}

TEST_F(RunCommand, MultiLineCmdRunsABatchFileThatIsGoneWithTheAnswer) {
  auto dir = action_world().root.path() / "work 100%";
  fs::create_directories(dir);
  auto r = run(R"({"shell":"cmd","command":"echo one\r\necho two","workingDirectory":)" +
               json::quote(dir.string()) + "}");
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.out, "@echo on\ncd /d \"" + action_world().root.path().string() +
                       "/work 100%%\"\necho one\r\necho two\n");
  auto argv = recorded("cmd");
  ASSERT_EQ(argv.size(), 1u);
  ASSERT_EQ(argv[0].size(), 2u);
  EXPECT_EQ(argv[0][0], "/C");
  EXPECT_EQ(fs::path(argv[0][1]).filename().string().rfind("tsl_exec_", 0), 0u);
  EXPECT_FALSE(fs::exists(argv[0][1]));
}

TEST_F(RunCommand, ATimeOutAnswersAtOnceLeavesTheProcessRunningAndKeepsItsBatchFile) {
  auto marker = action_world().root.path() / "late-marker";
  auto r = run(R"({"shell":"sh","command":"sleep 1; touch )" + marker.string() +
               R"(","timeoutSeconds":0})");
  EXPECT_EQ(r.error, "Command timed out after 0 seconds");
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.code, std::nullopt);
  EXPECT_TRUE(eventually([&] { return fs::exists(marker); }))
      << "the process was stopped at the time-out";

  // cmd still reads its batch file after the time-out: the file must be there until cmd ends.
  setenv("TSL_CMD_DELAY", "1", 1);
  r = run(R"({"shell":"cmd","command":"echo a\necho b","timeoutSeconds":0})");
  EXPECT_EQ(r.error, "Command timed out after 0 seconds");
  auto argv = recorded("cmd");
  ASSERT_EQ(argv.size(), 1u);
  auto batch = argv[0].at(1);
  EXPECT_TRUE(fs::exists(batch)) << "removed while cmd may still read it";
  EXPECT_TRUE(eventually([&] { return !fs::exists(batch); })) << "left behind after cmd ended";

  // A huge time-out is a long deadline, not an overflow.
  r = run(R"({"shell":"sh","command":"echo ok","timeoutSeconds":18446744073709551615})");
  EXPECT_TRUE(r.success);
}

// Starting thousands of processes at once takes longer than their time-out: the deadline holds
// from the call's arrival whether or not the process has started, and it still starts later.
TEST_F(RunCommand, ARunAnswersAtItsTimeOutWhileNoWorkerCanStartItAndStartsLater) {
  Bench one(1);
  std::promise<void> release;
  std::promise<void> holding;
  one.pool.post([&, go = release.get_future().share()] {
    holding.set_value();
    go.wait();
  });
  holding.get_future().wait();
  auto marker = action_world().root.path() / "started-late";
  auto reply = one.send("execute_command", R"({"shell":"sh","command":"touch )" + marker.string() +
                                               R"(","timeoutSeconds":0})");
  bool answered = reply->wait(std::chrono::seconds(20));
  release.set_value();
  ASSERT_TRUE(answered) << "the answer waited for a worker";
  EXPECT_EQ(parse_result(reply->text()).error, "Command timed out after 0 seconds");
  EXPECT_TRUE(eventually([&] { return fs::exists(marker); })) << "the run was never started";
  EXPECT_TRUE(children_gone());
}

TEST_F(RunCommand, ManyRunsLeaveNoZombieAndNoDescriptor) {
  // A run answered at its time-out may not have started yet: wait for it to have begun, so that
  // waiting for the children to be gone does not end before it is there.
  auto leave_running = [this, n = 0](const std::string &seconds) mutable {
    auto marker = action_world().root.path() / ("left-running-" + std::to_string(n++));
    run(R"({"shell":"sh","command":"touch )" + marker.string() + "; sleep " + seconds +
        R"(","timeoutSeconds":0})");
    EXPECT_TRUE(eventually([&] { return fs::exists(marker); })) << "never started";
  };
  // Warm up the pool and the io context (its reactor's descriptors are made once, at first use).
  run(R"({"shell":"sh","command":"true"})");
  leave_running("0.1");
  ASSERT_TRUE(children_gone());
  auto fds = open_descriptor_count();
  for (int i = 0; i < 60; ++i) {
    auto r = run(R"({"shell":"sh","command":"echo x; echo y >&2"})");
    ASSERT_TRUE(r.success);
  }
  run(R"({"shell":"cmd","command":"a\nb"})");
  run(R"({"shell":"sh","command":"true","workingDirectory":"/no/such"})");
  leave_running("0.3");
  EXPECT_TRUE(children_gone());
  EXPECT_EQ(zombie_children(), 0u);
  EXPECT_EQ(child_count(), 0u);
  EXPECT_TRUE(eventually([&] { return open_descriptor_count() == fds; }))
      << open_descriptor_count() << " descriptors, " << fds << " before";
  EXPECT_TRUE(batch_files("exec").empty());
}

} // namespace

namespace {

TEST_F(RunCommand, ChildrenGetDefaultSigpipeAndNoDescriptorOfOurs) {
  // With SIGPIPE left ignored, yes would complain of a broken pipe instead of ending quietly.
  auto r = run(R"({"shell":"sh","command":"yes | head -n 1"})");
  EXPECT_EQ(r.out, "y\n");
  EXPECT_EQ(r.err, "");
  int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  // Listed while the shell runs one plain command: a pipeline or a redirection would show the
  // shell's own descriptors for it.
  r = run(R"({"shell":"sh","command":"ls /proc/$$/fd"})");
  ::close(leaked);
  EXPECT_EQ(r.out, "0\n1\n2\n");

  // No signal blocked, whatever the starting thread has blocked, and SIGPIPE not ignored though
  // we ignore it. (Seen in a program that is not a shell: a shell clears its mask itself.)
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
  auto *previous = std::signal(SIGPIPE, SIG_IGN);
  platform::SpawnRequest request;
  request.program = "cat";
  request.args = {"/proc/self/status"};
  request.out = platform::Stdio::Pipe;
  auto child = platform::spawn(request);
  ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr), 0);
  std::signal(SIGPIPE, previous);
  ASSERT_TRUE(child) << child.error();
  std::string status;
  char buffer[4096];
  for (ssize_t n; (n = ::read(child->out, buffer, sizeof buffer)) > 0;)
    status.append(buffer, static_cast<std::size_t>(n));
  ::close(child->out);
  EXPECT_EQ(platform::wait_exit(child->pid).value(), 0);
  EXPECT_NE(status.find("SigBlk:\t0000000000000000\n"), std::string::npos) << status;
  // SIGPIPE, which the program ignores, is back to its default; what the program itself was
  // started with ignored stays as it came.
  auto ignored = [](const std::string &status) {
    auto at = status.find("SigIgn:\t");
    return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + 8, 16), nullptr, 16);
  };
  std::ifstream own_file("/proc/self/status");
  std::string own((std::istreambuf_iterator<char>(own_file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ignored(status) & (1ull << (SIGPIPE - 1)), 0u) << status;
  EXPECT_EQ(ignored(status), ignored(own) & ~(1ull << (SIGPIPE - 1))) << status;
}

TEST_F(RunCommand, ChildrenGetTheDescriptorLimitTheProgramStartedWith) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GT(limit.rlim_max, 600u);
  // Started with a soft limit below the hard one, as desktop sessions start programs.
  rlimit low{600, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  ASSERT_TRUE(platform::raise_descriptor_limit());
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(now.rlim_cur, limit.rlim_max);

  auto r = run(R"({"shell":"sh","command":"ulimit -n; ulimit -Hn"})");
  EXPECT_EQ(r.out, "600\n" + std::to_string(limit.rlim_max) + "\n");
  // A document's handler, which GLib starts.
  install_standin("limits.sh", "fakeopener");
  auto doc = action_world().root.path() / "limits.txt";
  std::ofstream(doc) << "text\n";
  auto opened = bench.call("open_file", R"({"path":)" + json::quote(doc.string()) + "}");
  EXPECT_TRUE(opened.ok) << opened.text;
  auto seen = recorded("fakeopener");
  install_standin("record.sh", "fakeopener");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::vector<std::string>{"600"});
}

TEST_F(RunCommand, ProgramSearchTakesOwnFolderThenAbsolutePathEntries) {
  auto own = fs::path(platform::executable_directory()) / "tsl-search-probe";
  auto in_path = action_world().bin / "tsl-search-probe";
  std::ofstream(in_path) << "#!/bin/sh\n";
  fs::permissions(in_path, fs::perms::owner_all);
  EXPECT_EQ(platform::find_program("tsl-search-probe"), in_path.string());
  std::ofstream(own) << "#!/bin/sh\n";
  fs::permissions(own, fs::perms::owner_all);
  EXPECT_EQ(platform::find_program("tsl-search-probe"), own.string());
  fs::remove(own);
  fs::remove(in_path);

  // Never the current directory, also not through a relative or empty PATH entry.
  auto cwd = action_world().root.path() / "cwd";
  fs::create_directories(cwd);
  std::ofstream(cwd / "tsl-here-only") << "#!/bin/sh\n";
  fs::permissions(cwd / "tsl-here-only", fs::perms::owner_all);
  auto saved_cwd = fs::current_path();
  fs::current_path(cwd);
  std::string saved_path = std::getenv("PATH");
  setenv("PATH", (".::cwd:" + saved_path).c_str(), 1);
  EXPECT_EQ(platform::find_program("tsl-here-only"), std::nullopt);
  setenv("PATH", saved_path.c_str(), 1);
  fs::current_path(saved_cwd);

  // powershell falls back to pwsh.
  install_standin("cmd.sh", "pwsh");

  auto r = run(R"({"shell":"powershell","command":"Get-Date"})");
  fs::remove(action_world().bin / "pwsh");
  EXPECT_TRUE(r.success) << r.error.value_or("");
  auto argv = recorded("cmd");
  ASSERT_EQ(argv.size(), 1u);
  EXPECT_EQ(argv[0], (std::vector<std::string>{"-Command", "Get-Date"}));
}

} // namespace
