#include "actions/start_queue.h"

#include <utility>

namespace tsl::actions {

asio::io_context::id StartQueue::id;

StartQueue::StartQueue(asio::io_context &io) : asio::io_context::service(io) {}

void StartQueue::add(commands::TaskPool &pool, std::function<void()> start) {
  bool more = false;
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(start));
    more = !std::exchange(m_draining, true);
  }
  // The pool ends only once its tasks have, and the io context (and this queue) after the pool.
  if (more)
    pool.post([this] { drain(); });
}

void StartQueue::drain() {
  while (true) {
    std::function<void()> start;
    {
      std::lock_guard lock(m_mutex);
      if (m_queue.empty()) {
        m_draining = false;
        return;
      }
      start = std::move(m_queue.front());
      m_queue.pop_front();
    }
    start();
  }
}

} // namespace tsl::actions
