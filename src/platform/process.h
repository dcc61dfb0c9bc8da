// Starting programs: an argv array (no shell of ours ever reads the arguments),
// the program search, children in their own session with SIGPIPE back at its default, O_CLOEXEC
// pipes and no other descriptor of ours passed on. Every child is reaped by its starter.
#pragma once

#include "core/result.h"

#include <asio/io_context.hpp>

#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace tsl::platform {

// Called once at start (and by tests): a write to a closed pipe is an error value, not a signal.
void ignore_sigpipe();

// Called once at start, before any child: the soft limit on open descriptors goes up to the hard
// one (thousands of runs at once each hold a few), and every child gets the old soft limit back,
// as programs that use select() need.
Result<void> raise_descriptor_limit();
// The limit the program started with, once it was raised (nullptr before).
const rlimit *original_descriptor_limit();
// For a child that others start (GLib): between fork and exec, async-signal-safe.
void restore_descriptor_limit();

// A bare name is looked for in the running executable's own directory, then in each absolute
// PATH entry in order (never the current directory); a name holding a slash is taken as it is.
// Nothing found, or a file that is not an executable regular file: nullopt.
std::optional<std::string> find_program(const std::string &name);
// The directory of the running executable.
std::string executable_directory();

enum class Stdio { Null, Pipe, Inherit };

struct SpawnRequest {
  std::string program;           // a bare name (searched) or a path
  std::vector<std::string> args; // after argv[0]
  std::optional<std::string> working_directory;
  Stdio in = Stdio::Null;
  Stdio out = Stdio::Null;
  Stdio err = Stdio::Null;
};

// Parent ends of the pipes asked for (-1 otherwise); the caller owns them and the pid.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

// A program that cannot be found gives "program not found"; any other failure (a working
// directory that does not exist, a path that is there but cannot run) the system's error text.
Result<Child> spawn(const SpawnRequest &request);

// Waits for this one child and gives its exit code; a child ended by a signal gives 128 + the
// signal's number, as shells report it.
Result<int> wait_exit(pid_t pid);

// A descriptor that turns readable when the child ends, or -1 where the kernel has no pidfds.
int open_pidfd(pid_t pid);

// Reaps a child nobody waits for, without holding a thread while it runs (a pidfd watched on the
// io context; a waiting thread where pidfds are missing).
void reap_detached(asio::io_context &io, pid_t pid);
// Calls done(exit code or error) on the io context once the child has ended, and reaps it.
void watch_exit(asio::io_context &io, pid_t pid, std::function<void(Result<int>)> done);

} // namespace tsl::platform
