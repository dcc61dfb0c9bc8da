// Widget actions against their bare system figures: a single run of `sh -c true` against
// posix_spawn + waitpid, a monitor GET against a bare libcurl GET (both on a local server), and
// 200 monitors at once with the threads and descriptors counted before and after.
//
// Compare the single runs pinned to one CPU (taskset -c 2 actions_bench): unpinned, on a virtual
// machine, the two cross-CPU wake-ups of the hand-over to a pool thread and back cost tens of
// microseconds each, a figure of the machine's scheduler that the bare runs do not pay.
#include "actions/actions.h"
#include "commands/dispatcher.h"
#include "platform/process.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "support/http_server.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <filesystem>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

using namespace tsl;
using namespace tsl::testing;

namespace {

struct World {
  FakeApp app{std::filesystem::temp_directory_path() / "tessaline-bench"};
  commands::TaskPool pool;
  commands::Dispatcher dispatcher{app, pool, program::command_table()};
  HttpServer server{[](const HttpRequestSeen &, int fd) { HttpServer::respond(fd, 200, "ok"); }};

  std::shared_ptr<CapturedReply> send(const std::string &name, const std::string &args) {
    auto reply = std::make_shared<CapturedReply>();
    commands::Call call{name, *json::parse(args, json::Mode::Arguments), "main",
                        std::make_shared<commands::Answer>(reply)};
    dispatcher.invoke_handler(call);
    return reply;
  }
};

World &world() {
  static World *w = [] {
    platform::ignore_sigpipe();
    return new World;
  }();
  return *w;
}

std::size_t count_entries(const char *dir) {
  std::size_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    (void)e, ++n;
  return n;
}

void BM_execute_command_sh_true(benchmark::State &state) {
  auto &w = world();
  for (auto _ : state) {
    auto reply = w.send("execute_command", R"({"shell":"sh","command":"true"})");
    reply->wait();
    if (reply->text().find("\"success\":true") == std::string::npos)
      state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_execute_command_sh_true)->UseRealTime();

void BM_bare_posix_spawn_sh_true(benchmark::State &state) {
  char sh[] = "sh", c[] = "-c", t[] = "true";
  char *argv[] = {sh, c, t, nullptr};
  for (auto _ : state) {
    pid_t pid;
    posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ);
    int status;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_bare_posix_spawn_sh_true)->UseRealTime();

void BM_monitor_http_get(benchmark::State &state) {
  auto &w = world();
  std::string args = R"({"url":")" + w.server.url("/") + R"(","method":"GET"})";
  for (auto _ : state) {
    auto reply = w.send("monitor_http", args);
    reply->wait();
    if (reply->text().find("\"statusCode\":200") == std::string::npos)
      state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_monitor_http_get)->UseRealTime();

// The same request without the dispatcher's hand-over to a pool thread.
void BM_monitor_http_function(benchmark::State &state) {
  auto &w = world();
  actions::MonitorRequest request{w.server.url("/"), "GET", std::nullopt, std::nullopt};
  for (auto _ : state) {
    std::promise<std::string> answer;
    (void)actions::monitor_http(w.pool.io(), request, std::nullopt,
                                [&](Result<std::string> a) { answer.set_value(*a); });
    if (answer.get_future().get().find("\"statusCode\":200") == std::string::npos)
      state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_monitor_http_function)->UseRealTime();

// What the dispatcher's asynchronous road costs by itself: a command that does almost nothing.
void BM_async_dispatch_round_trip(benchmark::State &state) {
  auto &w = world();
  for (auto _ : state)
    w.send("validate_command_security", R"({"command":"echo"})")->wait();
}
BENCHMARK(BM_async_dispatch_round_trip)->UseRealTime();

size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

void BM_bare_curl_get(benchmark::State &state) {
  auto &w = world();
  std::string url = w.server.url("/");
  for (auto _ : state) {
    CURL *h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_perform(h);
    curl_easy_cleanup(h);
  }
}
BENCHMARK(BM_bare_curl_get)->UseRealTime();

// 200 monitors at once against a server that answers each after 200 ms; afterwards the pool's
// idle workers are given their idle time to leave before threads and descriptors are counted.
void BM_200_concurrent_monitors(benchmark::State &state) {
  commands::TaskPool pool;
  FakeApp app{std::filesystem::temp_directory_path()};
  commands::Dispatcher dispatcher{app, pool, program::command_table()};
  HttpServer slow{[](const HttpRequestSeen &, int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HttpServer::respond(fd, 200, "ok");
  }};
  std::string args = R"({"url":")" + slow.url("/") + R"(","method":"GET","timeoutSeconds":10})";
  std::size_t threads_before = count_entries("/proc/self/task"),
              fds_before = count_entries("/proc/self/fd");
  std::size_t answered_ok = 0, peak_workers = 0;
  double slowest = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<CapturedReply>> replies;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
      auto reply = std::make_shared<CapturedReply>();
      commands::Call call{"monitor_http", *json::parse(args, json::Mode::Arguments), "main",
                          std::make_shared<commands::Answer>(reply)};
      dispatcher.invoke_handler(call);
      replies.push_back(reply);
    }
    peak_workers = std::max(peak_workers, pool.worker_count());
    for (auto &r : replies) {
      r->wait(std::chrono::seconds(15));
      answered_ok += r->text().find("\"statusCode\":200") != std::string::npos;
    }
    slowest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::this_thread::sleep_for(std::chrono::seconds(11)); // the pool's idle workers leave
  state.counters["answered_ok"] = static_cast<double>(answered_ok);
  state.counters["all_answered_s"] = slowest;
  state.counters["peak_workers"] = static_cast<double>(peak_workers);
  state.counters["thread_growth"] =
      static_cast<double>(count_entries("/proc/self/task")) - static_cast<double>(threads_before);
  state.counters["fd_growth"] =
      static_cast<double>(count_entries("/proc/self/fd")) - static_cast<double>(fds_before);
}
BENCHMARK(BM_200_concurrent_monitors)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
