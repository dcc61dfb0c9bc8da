/*
 * Looks a call up by name and runs its body at once, as a pool task, or through a lane that one
 * pool task at a time drains. Each command found ends in run, which answers from the result or
 * leaves the answer to the body. Queued tasks own their call but only refer to the app and pool,
 * which must outlive them.
 */
#include "commands/dispatcher.h"

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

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

struct Dispatcher::Lane {
  std::mutex mutex;
  std::deque<std::function<void()>> waiting;
  bool draining = false;

  // Runs the waiting tasks one after another until none is left.
  static void drain(const std::shared_ptr<Lane> &lane) {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(lane->mutex);
        if (lane->waiting.empty()) {
          // Cleared under the lock that guards the queue, so a call pushed later finds false and
          // posts a new drain.
          lane->draining = false;
          return;
        }
        task = std::move(lane->waiting.front());
        lane->waiting.pop_front();
      }
      // Runs unlocked, so calls can queue meanwhile; a body that answers later frees the lane once
      // it returns.
      task();
    }
  }
};

Dispatcher::Dispatcher(App &app, TaskPool &pool, const std::vector<Command> &table)
    : m_app(app), m_pool(pool), m_in_order(std::make_shared<Lane>()) {
  for (const auto &command : table) {
    // The keys only view the name text, which must outlive the dispatcher.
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
    return true;
  }
  auto task = [&app = m_app, &pool = m_pool, command, call = std::move(call)] {
    run(app, pool, command, call);
  };
  if (command.run == Run::Async) {
    m_pool.post(std::move(task));
    return true;
  }
  bool start = false;
  {
    std::lock_guard lock(m_in_order->mutex);
    m_in_order->waiting.push_back(std::move(task));
    // Of three quick calls, the first finds false and posts the drain; the others find true and
    // just queue.
    start = !std::exchange(m_in_order->draining, true);
  }
  if (start)
    m_pool.post([lane = m_in_order] { Lane::drain(lane); });
  return true;
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

} // namespace tsl::commands
