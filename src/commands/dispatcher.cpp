#include "commands/dispatcher.h"

namespace tsl::commands {

namespace {

void run(App &app, TaskPool &pool, const Command &command, const Call &call) {
  Context context{app, pool, call, Args(call)};
  if (auto *answering = std::get_if<AnsweringBody>(&command.body))
    return (*answering)(context, call.answer);
  auto result = std::get<Body>(command.body)(context);
  if (result)
    call.answer->resolve(std::move(result).value());
  else
    call.answer->reject(result.error());
}

} // namespace

Dispatcher::Dispatcher(App &app, TaskPool &pool, const std::vector<Command> &table)
    : m_app(app), m_pool(pool) {
  for (const auto &command : table) {
    if (!m_commands.emplace(command.name, command).second)
      fatal("command registered twice: " + std::string(command.name));
  }
}

bool Dispatcher::invoke_handler(Call &call) {
  auto it = m_commands.find(call.name);
  if (it == m_commands.end())
    return false;
  const Command command = it->second;
  if (command.run == Run::Sync) {
    run(m_app, m_pool, command, call);
  } else {
    m_pool.post([&app = m_app, &pool = m_pool, command, call = std::move(call)] {
      run(app, pool, command, call);
    });
  }
  return true;
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

} // namespace tsl::commands
