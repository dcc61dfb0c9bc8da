// The asynchronous run time: an elastic pool of threads for command tasks and blocking waits, and
// an Asio io_context with its own threads for timers and pipe streams.
#pragma once

#include <asio/io_context.hpp>
#include <asio/executor_work_guard.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tsl::commands {

class TaskPool {
public:
  // io_threads run the io_context; at most max_workers threads run posted tasks at once, idle
  // workers leave after a while so a burst leaves no threads behind.
  explicit TaskPool(std::size_t io_threads = 2, std::size_t max_workers = 512);
  ~TaskPool(); // waits for every posted task to end and every thread to be gone
  TaskPool(const TaskPool &) = delete;
  TaskPool &operator=(const TaskPool &) = delete;

  // Runs the task on a worker thread; it may block.
  void post(std::function<void()> task);
  asio::io_context &io() { return m_io; }

  // Worker threads alive now (for tests and benchmarks).
  std::size_t worker_count();

private:
  void worker();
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
  bool m_stopping = false;
  // Workers are joined, not detached: what a thread cleans up as it ends (its thread_local
  // objects, the per-thread state of libraries such as OpenSSL) is done before the pool is gone.
  std::vector<std::thread> m_threads;
  std::vector<std::thread::id> m_left; // workers that have left and are not joined yet
};

} // namespace tsl::commands
