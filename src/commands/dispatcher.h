// invoke_handler: the one door from the pages to the native commands. It takes a table of commands
// by exact name (the program composes it); synchronous ones run at once on the event-loop thread,
// asynchronous ones on the task pool, and started ones begin at once and answer when their work
// ends.
#pragma once

#include "commands/args.h"
#include "commands/call.h"
#include "commands/task_pool.h"
#include "core/app.h"
#include "core/result.h"

#include <string>
#include <string_view>
#include <unordered_map>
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
// A started command's body: it starts its work and returns at once; the work answers through
// `call.answer` later, from any thread, holding no thread while it waits. An error rejects the
// call at once.
using Start = Result<void> (*)(Context &);

// Sync and Started bodies run on the calling thread, Async ones as tasks on the pool.
enum class Run { Sync, Async, Started };

struct Command {
  Command(std::string_view name, Run run, Body body) : name(name), run(run), body(body) {}
  Command(std::string_view name, Start start) : name(name), run(Run::Started), start(start) {}
  std::string_view name;
  Run run;
  Body body = nullptr;
  Start start = nullptr;
};

class Dispatcher {
public:
  Dispatcher(App &app, TaskPool &pool, const std::vector<Command> &table);

  // True when the name is a command (the call is then answered, now or by its task); false
  // leaves the call untouched and unanswered for the shell to reject.
  bool invoke_handler(Call &call);

private:
  App &m_app;
  TaskPool &m_pool;
  std::unordered_map<std::string_view, Command> m_commands;
};

// The shell's own rejection of a name that is not a command.
std::string not_found_text(std::string_view name);

} // namespace tsl::commands
