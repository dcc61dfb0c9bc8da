// The HTTP monitor against a server process of its own (http_bench_server, event-driven):
// - one monitor_http call through the dispatcher beside one bare libcurl multi request, taken in
//   turns in the same run (each opens its own connection), and the bare hand-over to the event
//   loop and back;
// - ten thousand monitor_http calls at once against a server that answers each after a second,
//   with the threads and descriptors counted before, during and after.
// The program's diagnostic lines go to the error stream: run it as `monitor_bench 2>/dev/null`.
// Pinned to one CPU (taskset -c 2 monitor_bench, the server inherits it) the hand-overs between
// threads cost what they cost on hardware; unpinned, on a virtual machine, each cross-CPU wake-up
// costs tens of microseconds, which BM_event_loop_round_trip shows by itself.
#include "commands/dispatcher.h"
#include "platform/process.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "json/reader.h"

#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <linux/futex.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

using namespace tsl;
using namespace tsl::testing;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// The server process, answering after `delay_ms`; it ends when its standard input closes.
class Server {
public:
  explicit Server(int delay_ms) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "http_bench_server");
    std::string delay = std::to_string(delay_ms);
    char *argv[] = {program.data(), delay.data(), nullptr};
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
      std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_input = in[1];
    char line[16] = {};
    ssize_t n = ::read(out[0], line, sizeof line - 1);
    ::close(out[0]);
    m_port = n > 0 ? std::atoi(line) : 0;
    if (m_port == 0)
      std::abort();
  }
  ~Server() {
    ::close(m_input);
    ::waitpid(m_pid, nullptr, 0);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_port = 0;
};

struct World {
  FakeApp app{fs::temp_directory_path() / "tessaline-bench"};
  commands::TaskPool pool;
  commands::Dispatcher dispatcher{app, pool, program::command_table()};

  template <class Reply> std::shared_ptr<Reply> send(const std::string &args) {
    auto reply = std::make_shared<Reply>();
    commands::Call call{"monitor_http", *json::parse(args, json::Mode::Arguments), "main",
                        std::make_shared<commands::Answer>(reply)};
    dispatcher.invoke_handler(call);
    return reply;
  }
};

World &world() {
  static World *w = [] {
    platform::ignore_sigpipe();
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    return new World;
  }();
  return *w;
}

std::string monitor_args(const std::string &url) {
  return R"({"url":")" + url + R"(","method":"GET","timeoutSeconds":10})";
}

size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

// A bare libcurl multi request: one multi handle kept for the run, a new easy handle and a new
// connection per request, driven by curl_multi_poll on the calling thread.
class BareMulti {
public:
  BareMulti() : m_multi(curl_multi_init()) {}
  ~BareMulti() { curl_multi_cleanup(m_multi); }
  long get(const std::string &url) {
    CURL *h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_multi_add_handle(m_multi, h);
    int running = 1;
    while (running) {
      curl_multi_perform(m_multi, &running);
      if (running)
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(m_multi, h);
    curl_easy_cleanup(h);
    return status;
  }

private:
  CURLM *m_multi;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// CPU time of this process over all its threads (the server's is its own).
double process_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// One answer, waited for with a bare futex: a condition variable's re-lock after its wake-up
// costs one more system call, which belongs to the waiting, not to the call.
class FutexReply : public commands::Reply {
public:
  void resolve(std::string text) override { set(std::move(text)); }
  void reject(std::string text) override { set(std::move(text)); }
  void wait() {
    while (m_state.load(std::memory_order_acquire) == 0)
      syscall(SYS_futex, &m_state, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
  }
  std::string text;

private:
  void set(std::string t) {
    text = std::move(t);
    m_state.store(1, std::memory_order_release);
    syscall(SYS_futex, &m_state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
  std::atomic<int> m_state{0};
};

// In turns, the order swapped every time, so that neither side gains from the other's warm-up.
void BM_monitor_call_beside_bare_multi(benchmark::State &state) {
  auto &w = world();
  Server server(0);
  BareMulti bare;
  std::string args = monitor_args(server.url());
  std::vector<double> call_us, bare_us;
  double call_cpu = 0, bare_cpu = 0;
  bool call_first = false;
  for (auto _ : state) {
    auto bare_once = [&] {
      auto t = Clock::now();
      auto cpu = process_cpu_us();
      if (bare.get(server.url()) != 200)
        state.SkipWithError("bare request failed");
      bare_us.push_back(us(Clock::now() - t));
      bare_cpu += process_cpu_us() - cpu;
    };
    auto call_once = [&] {
      auto t = Clock::now();
      auto cpu = process_cpu_us();
      auto reply = w.send<FutexReply>(args);
      reply->wait();
      call_us.push_back(us(Clock::now() - t));
      call_cpu += process_cpu_us() - cpu;
      if (reply->text.find("\"statusCode\":200") == std::string::npos)
        state.SkipWithError("monitor_http failed");
    };
    call_first = !call_first;
    if (call_first) {
      call_once();
      bare_once();
    } else {
      bare_once();
      call_once();
    }
  }
  state.counters["call_median_us"] = median(call_us);
  state.counters["bare_median_us"] = median(bare_us);
  state.counters["ratio"] = median(call_us) / median(bare_us);
  state.counters["call_cpu_us"] = call_cpu / static_cast<double>(call_us.size());
  state.counters["bare_cpu_us"] = bare_cpu / static_cast<double>(bare_us.size());
}
BENCHMARK(BM_monitor_call_beside_bare_multi)->UseRealTime()->Unit(benchmark::kMicrosecond);

// What a hand-over to the event loop and back costs by itself on this machine: a call's answer
// always comes from another thread, the bare request's never does.
void BM_event_loop_round_trip(benchmark::State &state) {
  auto &w = world();
  auto strand = asio::make_strand(w.pool.io());
  for (auto _ : state) {
    auto reply = std::make_shared<CapturedReply>();
    asio::post(strand, [reply] { reply->resolve("null"); });
    reply->wait();
  }
}
BENCHMARK(BM_event_loop_round_trip)->UseRealTime()->Unit(benchmark::kMicrosecond);

class TimedReply : public commands::Reply {
public:
  void resolve(std::string text) override { set(std::move(text)); }
  void reject(std::string text) override { set(std::move(text)); }
  bool wait_until(Clock::time_point limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_until(lock, limit, [&] { return m_answered; });
  }
  std::string text;
  Clock::time_point at;

private:
  void set(std::string t) {
    {
      std::lock_guard lock(m_mutex);
      text = std::move(t);
      at = Clock::now();
      m_answered = true;
    }
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_answered = false;
};

std::size_t count_entries(const char *dir) {
  std::size_t n = 0;
  for (const auto &e : fs::directory_iterator(dir))
    (void)e, ++n;
  return n;
}

void BM_10000_concurrent_monitors(benchmark::State &state) {
  auto &w = world();
  constexpr int calls = 10000;
  constexpr auto timeout = std::chrono::seconds(10);
  Server server(1000);
  std::string args = monitor_args(server.url());
  // The client, its multi handle and the event loop's reactor exist before the count starts.
  w.send<CapturedReply>(args)->wait();
  auto threads_before = count_entries("/proc/self/task");
  auto fds_before = count_entries("/proc/self/fd");
  std::size_t answered_ok = 0, within_timeout = 0, peak_threads = 0;
  double all_answered_s = 0, slowest_s = 0, max_latency_s = 0, max_unaccounted_ms = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<TimedReply>> replies;
    std::vector<Clock::time_point> sent;
    replies.reserve(calls);
    sent.reserve(calls);
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
      sent.push_back(Clock::now());
      replies.push_back(w.send<TimedReply>(args));
    }
    while (!replies.back()->wait_until(Clock::now() + std::chrono::milliseconds(50)))
      peak_threads = std::max(peak_threads, count_entries("/proc/self/task"));
    for (int i = 0; i < calls; ++i) {
      auto &r = *replies[i];
      if (!r.wait_until(sent[i] + timeout + std::chrono::seconds(20)))
        continue;
      auto v = json::parse(r.text, json::Mode::Arguments);
      if (!v || !v->find("statusCode"))
        continue;
      answered_ok += !v->find("statusCode")->is_null() && v->find("statusCode")->as_uint() == 200;
      auto took = r.at - sent[i];
      within_timeout += took <= timeout;
      slowest_s = std::max(slowest_s, std::chrono::duration<double>(took).count());
      double latency_ms = static_cast<double>(v->find("latencyMs")->as_uint());
      max_latency_s = std::max(max_latency_s, latency_ms / 1000);
      max_unaccounted_ms = std::max(max_unaccounted_ms, us(took) / 1000 - latency_ms);
      all_answered_s =
          std::max(all_answered_s, std::chrono::duration<double>(r.at - start).count());
    }
  }
  // Whatever a burst leaves must go again.
  auto until = Clock::now() + std::chrono::seconds(20);
  while ((count_entries("/proc/self/task") != threads_before ||
          count_entries("/proc/self/fd") != fds_before) &&
         Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  state.counters["answered_ok"] = static_cast<double>(answered_ok);
  state.counters["within_timeout"] = static_cast<double>(within_timeout);
  state.counters["all_answered_s"] = all_answered_s;
  state.counters["slowest_call_s"] = slowest_s;
  state.counters["max_latency_s"] = max_latency_s;
  state.counters["max_latency_gap_ms"] = max_unaccounted_ms;
  state.counters["threads_before"] = static_cast<double>(threads_before);
  state.counters["threads_peak"] = static_cast<double>(peak_threads);
  state.counters["threads_after"] = static_cast<double>(count_entries("/proc/self/task"));
  state.counters["fds_before"] = static_cast<double>(fds_before);
  state.counters["fds_after"] = static_cast<double>(count_entries("/proc/self/fd"));
}
BENCHMARK(BM_10000_concurrent_monitors)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
