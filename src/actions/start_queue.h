// Where the runs' processes are started: a queue per io context, taken by at most one pool worker
// a processor. A start costs a few milliseconds of processor time, mostly the new program's own
// start-up; thousands at once on as many workers only crowd out the io threads that give the
// answers, and start no sooner. Internal to the actions.
#pragma once

#include "commands/task_pool.h"

#include <asio/io_context.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tsl::actions {

class StartQueue : public asio::io_context::service {
public:
  static asio::io_context::id id;
  explicit StartQueue(asio::io_context &io);

  // The queue of the pool's io context.
  static StartQueue &of(commands::TaskPool &pool) {
    return asio::use_service<StartQueue>(pool.io());
  }

  // Runs `start` on a worker of the pool, in turn with the others queued.
  void add(commands::TaskPool &pool, std::function<void()> start);

private:
  void shutdown() override {}
  void drain();

  std::mutex m_mutex;
  std::deque<std::function<void()>> m_queue;
  std::size_t m_draining = 0; // workers taking starts
  std::size_t m_limit;
};

} // namespace tsl::actions
