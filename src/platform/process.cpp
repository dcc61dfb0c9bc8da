#include "platform/process.h"

#include "platform/system_error.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tsl::platform {

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

// Owns descriptors until the spawn has succeeded, so that no failure path leaks one.
struct Fds {
  int fd[6] = {-1, -1, -1, -1, -1, -1};
  ~Fds() {
    for (int f : fd)
      if (f >= 0)
        ::close(f);
  }
};

// All the child needs, made ready by the parent: the child shares our memory until it execs,
// so it only makes system calls (no allocation, no lock).
struct Plan {
  const char *path;
  char *const *argv;
  char *const *envp;
  const char *directory = nullptr;
  int source[3] = {-1, -1, -1}; // what becomes 0, 1, 2; -1 keeps ours
  bool null[3] = {false, false, false};
  const rlimit *limit = nullptr;
  int error = 0;   // errno of the step that failed, set by the child
  int report = -1; // a forked child's end of the pipe that carries error back (see spawn)
};

// The child's code is left out of the address sanitizer, here and below: its stack frames would
// mark our thread's stack memory as guard zones for good, since the child never returns.
[[noreturn, gnu::no_sanitize_address]] void child_failed(Plan &plan) {
  plan.error = errno;
  if (plan.report >= 0)
    (void)!::write(plan.report, &plan.error, sizeof plan.error);
  ::_exit(127);
}

// The child: caught signals back to their defaults (so no handler of ours runs here once the
// mask opens) and SIGPIPE too, its own session, its three standard descriptors and no other, the
// descriptor limit the program started with, the working directory, an empty mask, then exec.
[[gnu::no_sanitize_address]] int child_main(void *arg) {
  Plan &plan = *static_cast<Plan *>(arg);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &action) != 0)
      continue;
    if (action.sa_handler == SIG_DFL || (action.sa_handler == SIG_IGN && sig != SIGPIPE))
      continue;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(sig, &defaults, nullptr);
  }
  if (::setsid() < 0)
    child_failed(plan);
  for (int i = 0; i < 3; ++i) {
    if (plan.null[i]) {
      plan.source[i] = ::open("/dev/null", (i == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (plan.source[i] < 0)
        child_failed(plan);
    }
    // Above 2, so that no dup2 below overwrites a source still to be placed.
    if (plan.source[i] >= 0 && plan.source[i] < 3 &&
        (plan.source[i] = ::fcntl(plan.source[i], F_DUPFD_CLOEXEC, 3)) < 0)
      child_failed(plan);
  }
  for (int i = 0; i < 3; ++i)
    if (plan.source[i] >= 0 && ::dup2(plan.source[i], i) < 0)
      child_failed(plan);
  // Descriptors other libraries opened without O_CLOEXEC stay ours as well. A forked child's
  // report pipe must stay open until exec, so there they are only marked to close at exec.
  if (::close_range(3, ~0U, plan.report >= 0 ? CLOSE_RANGE_CLOEXEC : 0) != 0) {
    if (errno != ENOSYS)
      child_failed(plan);
    rlimit open{};
    ::getrlimit(RLIMIT_NOFILE, &open);
    for (rlim_t fd = 3; fd < open.rlim_cur; ++fd)
      if (static_cast<int>(fd) != plan.report)
        ::close(static_cast<int>(fd));
  }
  if (plan.limit && ::setrlimit(RLIMIT_NOFILE, plan.limit) != 0)
    child_failed(plan);
  if (plan.directory && ::chdir(plan.directory) != 0)
    child_failed(plan);
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  ::execve(plan.path, plan.argv, plan.envp);
  child_failed(plan);
}

} // namespace

Result<Child> spawn(const SpawnRequest &request) {
  auto program = find_program(request.program);
  if (!program) {
    // A path that is there but cannot run (a folder, a file without the run bit) is not a
    // missing program: the start below fails with the system's own reason.
    struct stat st {};
    if (request.program.find('/') == std::string::npos || ::stat(request.program.c_str(), &st) != 0)
      return fail(program_not_found);
    program = request.program;
  }

  // fd[0..1] stdin pipe (read, write), fd[2..3] stdout, fd[4..5] stderr.
  Fds fds;
  const Stdio modes[3] = {request.in, request.out, request.err};
  for (int i = 0; i < 3; ++i) {
    if (modes[i] == Stdio::Pipe && ::pipe2(&fds.fd[2 * i], O_CLOEXEC) != 0)
      return fail(os_error_text(errno));
  }

  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(request.program.c_str()));
  for (const auto &arg : request.args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  Plan plan;
  plan.path = program->c_str();
  plan.argv = argv.data();
  plan.envp = environ;
  if (request.working_directory)
    plan.directory = request.working_directory->c_str();
  for (int i = 0; i < 3; ++i) {
    plan.null[i] = modes[i] == Stdio::Null;
    if (modes[i] == Stdio::Pipe)
      plan.source[i] = i == 0 ? fds.fd[0] : fds.fd[2 * i + 1];
  }
  plan.limit = original_descriptor_limit();

  sigset_t all, old;
  sigfillset(&all);
#ifdef __SANITIZE_THREAD__
  // The thread sanitizer cannot follow a child that runs on our memory: its interceptors change
  // the sanitizer's own state, which the child shares. That build forks instead, and a failure
  // before exec comes back on a pipe that exec closes.
  Fds report;
  if (::pipe2(report.fd, O_CLOEXEC) != 0)
    return fail(os_error_text(errno));
  plan.report = report.fd[1];
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = ::fork();
  if (pid == 0)
    child_main(&plan);
  int clone_error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(report.fd[1]);
  report.fd[1] = -1;
  if (pid > 0) {
    ssize_t got;
    while ((got = ::read(report.fd[0], &plan.error, sizeof plan.error)) < 0 && errno == EINTR) {
    }
    if (got != sizeof plan.error)
      plan.error = 0; // closed by exec
  }
#else
  // posix_spawn cannot set a resource limit, so the child is a vfork-style clone of our own. It
  // runs on this array while this thread, suspended until the child execs, does not use it.
  alignas(64) char stack[32 * 1024];
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = ::clone(child_main, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  int clone_error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
  if (pid < 0)
    return fail(os_error_text(clone_error));
  if (plan.error != 0) {
    (void)wait_exit(pid); // it ended before exec
    return fail(os_error_text(plan.error));
  }

  Child child;
  child.pid = pid;
  auto keep = [&](int index) {
    int f = fds.fd[index];
    fds.fd[index] = -1;
    return f;
  };
  if (request.in == Stdio::Pipe)
    child.in = keep(1);
  if (request.out == Stdio::Pipe)
    child.out = keep(2);
  if (request.err == Stdio::Pipe)
    child.err = keep(4);
  return child; // the child's ends close with fds
}

Result<int> wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return fail(os_error_text(errno));
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return status;
}

} // namespace tsl::platform
