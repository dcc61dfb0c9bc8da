// Runs at scale: N concurrent execute_command runs of `sleep 2` with a 1 s time-out, sent one after
// another as the event loop hands them over. Reports when the last answer came (from the first
// call and from its own call), how many answered with the time-out, the pool's peak workers, and
// the threads, descriptors and children left once every abandoned run has ended and been reaped.
// The program raises its descriptor limit at start, as here.
#include "commands/dispatcher.h"
#include "platform/process.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tsl;
using namespace tsl::testing;
using Clock = std::chrono::steady_clock;

namespace {

// A reply that notes when it was given.
class TimedReply : public CapturedReply {
public:
  void resolve(std::string text) override {
    at = Clock::now();
    CapturedReply::resolve(std::move(text));
  }
  void reject(std::string text) override {
    at = Clock::now();
    CapturedReply::reject(std::move(text));
  }
  Clock::time_point at;
};

std::size_t count_entries(const char *dir) {
  std::size_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    (void)e, ++n;
  return n;
}

// Children of this process, from /proc.
std::size_t children() {
  std::size_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/task"))
    if (std::ifstream in(e.path() / "children"); in)
      for (std::string pid; in >> pid;)
        ++n;
  return n;
}

void BM_concurrent_runs(benchmark::State &state) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  FakeApp app{std::filesystem::temp_directory_path() / "tessaline-bench"};
  commands::TaskPool pool;
  commands::Dispatcher dispatcher{app, pool, program::command_table()};
  auto args = *json::parse(R"({"shell":"sh","command":"sleep 2","timeoutSeconds":1})",
                           json::Mode::Arguments);
  // Warm up the pool and the io context once.
  {
    auto reply = std::make_shared<CapturedReply>();
    commands::Call call{"execute_command",
                        *json::parse(R"({"shell":"sh","command":"true"})", json::Mode::Arguments),
                        "main", std::make_shared<commands::Answer>(reply)};
    dispatcher.invoke_handler(call);
    reply->wait();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::size_t threads_before = count_entries("/proc/self/task");
  std::size_t fds_before = count_entries("/proc/self/fd");

  std::size_t timed_out = 0, peak_workers = 0;
  double last_from_first = 0, worst_own = 0, sending = 0;
  for (auto _ : state) {
    std::vector<std::pair<std::shared_ptr<TimedReply>, Clock::time_point>> sent;
    sent.reserve(runs);
    auto first = Clock::now();
    for (std::size_t i = 0; i < runs; ++i) {
      auto reply = std::make_shared<TimedReply>();
      commands::Call call{"execute_command", args, "main",
                          std::make_shared<commands::Answer>(reply)};
      sent.emplace_back(reply, call.arrived);
      dispatcher.invoke_handler(call);
    }
    sending = std::chrono::duration<double>(Clock::now() - first).count();
    for (auto &[reply, at] : sent) {
      if (!reply->wait(std::chrono::seconds(30))) {
        state.SkipWithError("a run was never answered");
        return;
      }
      timed_out += reply->text().find("Command timed out after 1 seconds") != std::string::npos;
      last_from_first =
          std::max(last_from_first, std::chrono::duration<double>(reply->at - first).count());
      worst_own = std::max(worst_own, std::chrono::duration<double>(reply->at - at).count());
      peak_workers = std::max(peak_workers, pool.worker_count());
    }
  }
  // Every abandoned run ends after 2 s and is reaped; the pool's idle workers leave after 10 s.
  auto until = Clock::now() + std::chrono::seconds(30);
  while (children() > 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::seconds(11));
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["timed_out"] = static_cast<double>(timed_out);
  state.counters["sending_s"] = sending;
  state.counters["last_answer_s"] = last_from_first;
  state.counters["worst_own_s"] = worst_own;
  state.counters["peak_workers"] = static_cast<double>(peak_workers);
  state.counters["children_left"] = static_cast<double>(children());
  state.counters["thread_growth"] =
      static_cast<double>(count_entries("/proc/self/task")) - static_cast<double>(threads_before);
  state.counters["fd_growth"] =
      static_cast<double>(count_entries("/proc/self/fd")) - static_cast<double>(fds_before);
}
BENCHMARK(BM_concurrent_runs)
    ->Arg(2000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  platform::ignore_sigpipe();
  if (auto raised = platform::raise_descriptor_limit(); !raised)
    std::fprintf(stderr, "descriptor limit: %s\n", raised.error().c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
