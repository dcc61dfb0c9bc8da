#include "commands/task_pool.h"

#include <algorithm>
#include <chrono>

namespace tsl::commands {

namespace {
// How long an idle worker waits for work before it leaves.
constexpr auto idle_timeout = std::chrono::seconds(10);
// While tasks wait, how often the pool looks for blocked workers, and how long a task runs before
// its worker counts as blocked.
constexpr auto watch_interval = std::chrono::milliseconds(5);
constexpr auto blocked_after = std::chrono::milliseconds(20);

std::size_t default_burst() {
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}
} // namespace

TaskPool::TaskPool(std::size_t io_threads, std::size_t max_workers, std::size_t burst_workers)
    : m_io(static_cast<int>(std::max<std::size_t>(1, io_threads))),
      m_guard(asio::make_work_guard(m_io)), m_max_workers(max_workers),
      m_burst_workers(std::min(max_workers, burst_workers ? burst_workers : default_burst())) {
  for (std::size_t i = 0; i < io_threads; ++i)
    m_io_threads.emplace_back([this] { m_io.run(); });
}

TaskPool::~TaskPool() {
  {
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
    m_all_done.wait(lock, [this] { return m_workers == 0 && m_queue.empty(); });
  }
  m_guard.reset();
  m_io.stop();
  // Before the workers are joined: the watch may be handing over a thread it has just started.
  for (auto &t : m_io_threads)
    t.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_mutex);
    threads = std::move(m_threads);
  }
  for (auto &t : threads)
    t.join();
}

void TaskPool::post(std::function<void()> task) {
  bool wake = false, start = false;
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    wake = m_idle > 0;
    // A worker finishing its task looks at the queue before it sleeps, so a new thread is needed
    // only when the queue holds more tasks than there are workers not running one.
    bool waits = m_queue.size() > m_workers - m_busy;
    start = waits && m_workers < m_burst_workers;
    if (start)
      ++m_workers;
    else if (waits)
      watch_locked();
  }
  // Outside the lock, so the woken worker does not at once block on it.
  if (wake)
    m_wake.notify_one();
  if (start)
    start_workers(1);
}

void TaskPool::watch_locked() {
  if (m_watching || m_workers >= m_max_workers)
    return;
  m_watching = true;
  m_watch.expires_after(watch_interval);
  m_watch.async_wait([this](const asio::error_code &ec) {
    if (!ec)
      on_watch();
  });
}

void TaskPool::on_watch() {
  std::size_t start = 0;
  {
    std::lock_guard lock(m_mutex);
    m_watching = false;
    // Workers not running a task (idle, or just started) take queued tasks without help.
    std::size_t free = m_workers - m_busy;
    if (m_queue.size() <= free)
      return;
    // Each blocked worker is made up for, and the more are blocked the faster the pool grows, so
    // that many blocking tasks at once still soon run side by side.
    auto blocked = static_cast<std::size_t>(
        std::distance(m_running.begin(), m_running.lower_bound(Clock::now() - blocked_after)));
    std::size_t wanted = std::min(m_max_workers, 2 * blocked + m_burst_workers);
    if (wanted > m_workers)
      start = std::min(wanted - m_workers, m_queue.size() - free);
    m_workers += start;
    watch_locked();
  }
  start_workers(start);
}

void TaskPool::start_workers(std::size_t n) {
  if (n == 0)
    return;
  std::vector<std::thread> started;
  for (std::size_t i = 0; i < n; ++i)
    started.emplace_back(&TaskPool::worker, this);
  std::vector<std::thread> left;
  {
    std::lock_guard lock(m_mutex);
    for (auto &t : started)
      m_threads.push_back(std::move(t));
    left = take_left();
  }
  for (auto &t : left)
    t.join();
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
      if (m_stopping)
        break;
      ++m_idle;
      bool woke =
          m_wake.wait_for(lock, idle_timeout, [this] { return !m_queue.empty() || m_stopping; });
      --m_idle;
      if (!woke)
        break;
      continue;
    }
    auto task = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_busy;
    auto running = m_running.insert(Clock::now());
    lock.unlock();
    task();
    task = nullptr; // release what the task captured before counting it done
    lock.lock();
    m_running.erase(running);
    --m_busy;
  }
  --m_workers;
  // The workers that left before this one are ending or gone: join them now, so a burst leaves
  // at most this one to be joined later.
  m_left.push_back(std::this_thread::get_id());
  auto left = take_left();
  if (m_workers == 0)
    m_all_done.notify_all();
  lock.unlock();
  for (auto &t : left)
    t.join();
}

} // namespace tsl::commands
