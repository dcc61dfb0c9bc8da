#include "commands/task_pool.h"

#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>

using tsl::commands::TaskPool;

TEST(TaskPool, BlockingTasksRunSideBySide) {
  TaskPool pool;
  constexpr int n = 32;
  std::latch all_started(n);
  std::atomic<int> done{0};
  for (int i = 0; i < n; ++i) {
    pool.post([&] {
      // Every task waits for all others to start: this only ends if they run concurrently.
      all_started.count_down();
      all_started.wait();
      ++done;
    });
  }
  while (done.load() < n)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(pool.worker_count(), 1u);
}

TEST(TaskPool, DestructorWaitsForPostedTasksAndTimersRun) {
  std::atomic<int> done{0};
  std::atomic<bool> fired{false};
  {
    TaskPool pool;
    asio::steady_timer timer(pool.io(), std::chrono::milliseconds(5));
    std::latch timer_done(1);
    timer.async_wait([&](const asio::error_code &) {
      fired = true;
      timer_done.count_down();
    });
    for (int i = 0; i < 8; ++i)
      pool.post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++done;
      });
    timer_done.wait();
  }
  EXPECT_EQ(done.load(), 8);
  EXPECT_TRUE(fired.load());
}

TEST(TaskPool, ItsThreadsHaveEndedWhenItIsGone) {
  // What a thread cleans up as it ends (its thread_local objects, the per-thread state of
  // libraries) must be done before the pool's owner goes on, or the program may end first.
  static std::atomic<int> made{0}, ended{0};
  struct PerThread {
    PerThread() { ++made; }
    ~PerThread() {
      std::this_thread::sleep_for(std::chrono::milliseconds(30)); // a slow clean-up
      ++ended;
    }
  };
  {
    TaskPool pool;
    std::latch all_started(4);
    for (int i = 0; i < 4; ++i)
      pool.post([&] {
        thread_local PerThread state;
        all_started.count_down();
        all_started.wait();
      });
  }
  EXPECT_EQ(made.load(), 4);
  EXPECT_EQ(ended.load(), 4);
}

TEST(TaskPool, ShortTasksInABurstShareAFewWorkersAndBlockedOnesAreMadeUpFor) {
  {
    // Two workers may start at once: a burst of short tasks is not worth a thread each.
    TaskPool pool(1, 512, 2);
    constexpr int n = 200;
    std::atomic<int> done{0};
    std::atomic<std::size_t> peak{0};
    for (int i = 0; i < n; ++i)
      pool.post([&] {
        auto now = pool.worker_count();
        for (auto seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
      });
    while (done.load() < n)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(peak.load(), 16u);
  }
  {
    // One worker may start at once, yet tasks that all wait for each other still run side by side.
    TaskPool pool(1, 512, 1);
    constexpr int n = 64;
    std::latch all_started(n);
    std::atomic<int> done{0};
    for (int i = 0; i < n; ++i)
      pool.post([&] {
        all_started.count_down();
        all_started.wait();
        ++done;
      });
    while (done.load() < n)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.worker_count(), std::size_t(n));
  }
}
