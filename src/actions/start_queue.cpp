#include "actions/start_queue.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace tsl::actions {

asio::io_context::id StartQueue::id;

namespace {
// The processors this process may run on, which may be fewer than the machine has.
std::size_t usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}
} // namespace

StartQueue::StartQueue(asio::io_context &io)
    : asio::io_context::service(io), m_limit(usable_processors()) {}

void StartQueue::add(commands::TaskPool &pool, std::function<void()> start) {
  bool more = false;
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(start));
    more = m_draining < m_limit;
    if (more)
      ++m_draining;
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
        --m_draining;
        return;
      }
      start = std::move(m_queue.front());
      m_queue.pop_front();
    }
    start();
  }
}

} // namespace tsl::actions
