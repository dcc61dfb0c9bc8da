// invoke_handler: the one door from the pages to the native commands. It takes a table of commands
// by exact name (the program composes it); synchronous ones run at once on the event-loop thread,
// asynchronous ones on the task pool, and in-order ones on the pool one at a time, in the order
// their calls came. A body answers by its result, or gives the answer itself.
#pragma once

#include "commands/args.h"
#include "commands/call.h"
#include "commands/task_pool.h"
#include "core/app.h"
#include "core/result.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tsl::commands {

struct Context {
  App &app;
  TaskPool &pool;
  const Call &call;
  Args args;
};

// A command's body: the compact JSON text of its answer ("null" for none), or its error text.
using Body = Result<std::string> (*)(Context &);
// A body that gives the answer itself, once, from any thread, perhaps long after it returned:
// work that waits on the io context then holds no thread meanwhile.
using AnsweringBody = void (*)(Context &, std::shared_ptr<Answer>);

// Sync bodies run on the calling thread, Async ones as tasks on the pool, InOrder ones as tasks on
// the pool that never overlap and start in the order their calls came (the record files' reads
// and writes: off the event loop, yet each sees every write asked for before it).
enum class Run { Sync, Async, InOrder };

struct Command {
  std::string_view name;
  Run run;
  std::variant<Body, AnsweringBody> body;
};

class Dispatcher {
public:
  Dispatcher(App &app, TaskPool &pool, const std::vector<Command> &table);

  // True when the name is a command (the call is then answered, now or by its task); false
  // leaves the call untouched and unanswered for the shell to reject.
  bool invoke_handler(Call &call);

private:
  struct Lane;
  App &m_app;
  TaskPool &m_pool;
  std::unordered_map<std::string_view, Command> m_commands;
  // Shared with its draining task, which may outlive the dispatcher.
  std::shared_ptr<Lane> m_in_order;
};

// The shell's own rejection of a name that is not a command.
std::string not_found_text(std::string_view name);

} // namespace tsl::commands
