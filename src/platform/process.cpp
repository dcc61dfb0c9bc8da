#include "platform/process.h"

#include "platform/system_error.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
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

struct Actions {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  Actions() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~Actions() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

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

  Actions a;
  for (int i = 0; i < 3; ++i) {
    int rc = 0;
    if (modes[i] == Stdio::Null) {
      rc = posix_spawn_file_actions_addopen(&a.actions, i, "/dev/null",
                                            i == 0 ? O_RDONLY : O_WRONLY, 0);
    } else if (modes[i] == Stdio::Pipe) {
      int child_end = i == 0 ? fds.fd[0] : fds.fd[2 * i + 1];
      rc = posix_spawn_file_actions_adddup2(&a.actions, child_end, i);
    }
    if (rc != 0)
      return fail(os_error_text(rc));
  }
  // Descriptors other libraries opened without O_CLOEXEC stay ours as well.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&a.actions, 3); rc != 0)
    return fail(os_error_text(rc));
  if (request.working_directory) {
    if (int rc =
            posix_spawn_file_actions_addchdir_np(&a.actions, request.working_directory->c_str());
        rc != 0)
      return fail(os_error_text(rc));
  }

  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&a.attr, &defaults);
  posix_spawnattr_setsigmask(&a.attr, &empty);
  posix_spawnattr_setflags(&a.attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(request.program.c_str()));
  for (const auto &arg : request.args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program->c_str(), &a.actions, &a.attr, argv.data(), environ);
  if (rc != 0)
    return fail(os_error_text(rc));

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
