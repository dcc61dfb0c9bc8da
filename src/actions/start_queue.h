// Where the runs' processes are started: a queue per io context, taken by one pool worker at a
// time. A start costs a few milliseconds of processor time, mostly the new program's own start-up.
// Starts on several workers at once start no sooner (measured: 2,000 took as long on eight as on
// one) but crowd out the rest of the program: the io thread that gives the answers fell up to a
// second behind, and handing in the calls took ten times as long. Internal to the actions.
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
  bool m_draining = false; // a worker is taking starts
};

} // namespace tsl::actions
