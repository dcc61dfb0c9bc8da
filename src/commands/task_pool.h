// The asynchronous run time: an elastic pool of threads for command tasks and blocking waits, and
// an Asio io_context with its own threads for timers, pipe streams and process ends.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tsl::commands {

class TaskPool {
public:
  // io_threads run the io_context (one by default: nothing there blocks, and every further thread
  // only adds wake-ups as handlers pass between them); at most max_workers threads run posted tasks
  // at once, idle workers leave after a while so a burst leaves no threads behind. Up to
  // burst_workers (by default one a processor) start as tasks come; more start only for workers
  // that are blocked: a burst of short tasks then neither waits for thread starts nor crowds out
  // the caller.
  explicit TaskPool(std::size_t io_threads = 1, std::size_t max_workers = 512,
                    std::size_t burst_workers = 0);
  ~TaskPool(); // waits for every posted task to end and every thread to be gone
  TaskPool(const TaskPool &) = delete;
  TaskPool &operator=(const TaskPool &) = delete;

  // Runs the task on a worker thread; it may block.
  void post(std::function<void()> task);
  asio::io_context &io() { return m_io; }

  // Worker threads alive now (for tests and benchmarks).
  std::size_t worker_count();

private:
  using Clock = std::chrono::steady_clock;
  void worker();
  // Under the lock: looks again soon whether tasks wait behind blocked workers.
  void watch_locked();
  void on_watch();
  // Starts n workers already counted in m_workers.
  void start_workers(std::size_t n);
  // Under the lock: the threads of workers that have left, other than the caller, to be joined.
  std::vector<std::thread> take_left();

  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_guard;
  std::vector<std::thread> m_io_threads;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_all_done;
  std::deque<std::function<void()>> m_queue;
  std::size_t m_workers = 0;
  std::size_t m_idle = 0;
  std::size_t m_busy = 0; // workers running a task
  std::size_t m_max_workers;
  std::size_t m_burst_workers;
  bool m_stopping = false;
  std::multiset<Clock::time_point> m_running; // when each running task started
  asio::steady_timer m_watch{m_io};
  bool m_watching = false;
  // Workers are joined, not detached: what a thread cleans up as it ends (its thread_local
  // objects, the per-thread state of libraries such as OpenSSL) is done before the pool is gone.
  std::vector<std::thread> m_threads;
  std::vector<std::thread::id> m_left; // workers that have left and are not joined yet
};

} // namespace tsl::commands
