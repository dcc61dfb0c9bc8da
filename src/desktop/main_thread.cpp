#include "desktop/main_thread.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace tsl::desktop {

namespace {

// Work from other threads waits in one queue, and the main loop is woken once for all that piles
// up meanwhile: a streamed session hands over an event for every read of 1 KiB, and a wake-up and
// a source each cost the main thread more than the event itself.
struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool scheduled = false;
};

Queue &queue() {
  static Queue *q = new Queue; // never destroyed: other threads may hand over work at exit
  return *q;
}

// A turn of the main loop runs this many at most, so that its other sources keep their turns.
constexpr std::size_t tasks_per_turn = 256;

gboolean run_queued(gpointer);

void schedule() { g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, nullptr, nullptr); }

gboolean run_queued(gpointer) {
  auto &q = queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    const std::size_t n = std::min(q.tasks.size(), tasks_per_turn);
    for (std::size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(q.tasks.front()));
      q.tasks.pop_front();
    }
    q.scheduled = !q.tasks.empty();
    if (q.scheduled)
      schedule();
  }
  for (auto &task : batch)
    task();
  return G_SOURCE_REMOVE;
}

} // namespace

void run_on_main(std::function<void()> fn) {
  // At once where g_main_context_invoke would run it at once.
  GMainContext *main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    fn();
    return;
  }
  GMainContext *own = g_main_context_get_thread_default();
  if ((!own || own == main) && g_main_context_acquire(main)) {
    fn();
    g_main_context_release(main);
    return;
  }
  auto &q = queue();
  std::lock_guard lock(q.mutex);
  q.tasks.push_back(std::move(fn));
  if (q.scheduled)
    return;
  q.scheduled = true;
  schedule();
}

} // namespace tsl::desktop
