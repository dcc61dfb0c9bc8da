#include "commands/task_pool.h"

#include <algorithm>
#include <chrono>

namespace tsl::commands {

namespace {
// How long an idle worker waits for work before it leaves.
constexpr auto idle_timeout = std::chrono::seconds(10);
} // namespace

TaskPool::TaskPool(std::size_t io_threads, std::size_t max_workers)
    : m_guard(asio::make_work_guard(m_io)), m_max_workers(max_workers) {
  for (std::size_t i = 0; i < io_threads; ++i) m_io_threads.emplace_back([this] { m_io.run(); });
}

TaskPool::~TaskPool() {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
    m_all_done.wait(lock, [this] { return m_workers == 0 && m_queue.empty(); });
    threads = std::move(m_threads);
  }
  for (auto &t : threads) t.join();
  m_guard.reset();
  m_io.stop();
  for (auto &t : m_io_threads) t.join();
}

void TaskPool::post(std::function<void()> task) {
  bool wake = false, start = false;
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    wake = m_idle > 0;
    // A worker finishing its task looks at the queue before it sleeps, so a new thread is needed
    // only when the queue holds more tasks than there are workers not running one.
    start = m_queue.size() > m_workers - m_busy && m_workers < m_max_workers;
    if (start) ++m_workers;
  }
  // Outside the lock, so the woken worker does not at once block on it.
  if (wake) m_wake.notify_one();
  if (!start) return;
  std::thread thread(&TaskPool::worker, this);
  std::vector<std::thread> left;
  {
    std::lock_guard lock(m_mutex);
    m_threads.push_back(std::move(thread));
    left = take_left();
  }
  for (auto &t : left) t.join();
}

std::vector<std::thread> TaskPool::take_left() {
  std::vector<std::thread> out;
  const auto self = std::this_thread::get_id();
  for (std::size_t i = 0; i < m_threads.size();) {
    auto id = m_threads[i].get_id();
    auto at = std::find(m_left.begin(), m_left.end(), id);
    if (id == self || at == m_left.end()) {
      ++i;
      continue;
    }
    m_left.erase(at);
    out.push_back(std::move(m_threads[i]));
    m_threads.erase(m_threads.begin() + std::ptrdiff_t(i));
  }
  return out;
}

std::size_t TaskPool::worker_count() {
  std::lock_guard lock(m_mutex);
  return m_workers;
}

void TaskPool::worker() {
  std::unique_lock lock(m_mutex);
  while (true) {
    if (m_queue.empty()) {
      if (m_stopping) break;
      ++m_idle;
      bool woke = m_wake.wait_for(lock, idle_timeout, [this] { return !m_queue.empty() || m_stopping; });
      --m_idle;
      if (!woke) break;
      continue;
    }
    auto task = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_busy;
    lock.unlock();
    task();
    task = nullptr; // release what the task captured before counting it done
    lock.lock();
    --m_busy;
  }
  --m_workers;
  // The workers that left before this one are ending or gone: join them now, so a burst leaves
  // at most this one to be joined later.
  m_left.push_back(std::this_thread::get_id());
  auto left = take_left();
  if (m_workers == 0) m_all_done.notify_all();
  lock.unlock();
  for (auto &t : left) t.join();
}

} // namespace tsl::commands
