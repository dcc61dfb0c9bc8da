// The HTTP monitor against a server process of its own (http_bench_server, event-driven):
// - one monitor_http call through the dispatcher beside one bare libcurl multi request, taken in
//   turns in the same run (each opens its own connection), and the bare hand-over to the event
//   loop and back;
// - bursts of ten thousand monitor_http calls at once beside the same burst on a bare libcurl
//   multi handle, in rounds that swap their order: against a server that answers each after a
//   second, one whose listen queue overflows and one that reads nothing. Each call must be
//   answered once, by its time-out and a second counted from its arrival, and nothing of a burst
//   may stay behind. Each round prints for both sides the calls answered 200, lost and late, the
//   slowest answer, the whole burst's time, this process's and the server's CPU time, and the
//   ratio of the whole times; the counters hold the totals and the ratio's median and range.
// The program's diagnostic lines go to the error stream: run it as `monitor_bench 2>/dev/null`.
// On a loaded machine: `taskset -c 0 monitor_bench --busy=8 --benchmark_filter=burst`, where
// --busy=N starts N busy processes beside it for the run. `--url=URL --timeout=S` adds a burst
// against a server of another's on 127.0.0.1 (nginx, say), with that time-out.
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
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <linux/futex.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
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

// The server process with its arguments (http_bench_server's); it ends when its standard input
// closes.
class Server {
public:
  explicit Server(std::vector<std::string> args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "http_bench_server");
    std::vector<char *> argv{program.data()};
    for (auto &arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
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
  // The server's CPU time so far, in seconds: a burst that costs the server more holds every
  // answer back, whoever the client.
  double cpu_s() const {
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(m_pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
      return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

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
  Server server({"0"});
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

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int burst_calls = 10000;
// An answer may come this long after its time-out; one that has not come this long after it is
// lost.
constexpr auto grace = std::chrono::seconds(1);
constexpr auto give_up = std::chrono::seconds(20);

// One burst, each call timed from the moment before it was handed in to its answer.
struct BurstFigures {
  std::size_t ok = 0;   // answered with status 200
  std::size_t lost = 0; // no answer by give_up after the time-out
  std::size_t late = 0; // answered after the time-out and its grace
  double slowest_s = 0;
  double whole_s = 0;      // from the first call to the last answer
  double cpu_s = 0;        // of this process over all its threads, until every call has its answer
  double server_cpu_s = 0; // of our server meanwhile (none against another's)

  void count(Clock::time_point start, Clock::time_point sent,
             std::optional<Clock::time_point> answered, bool status_ok,
             std::chrono::seconds timeout) {
    if (!answered) {
      ++lost;
      return;
    }
    ok += status_ok;
    late += *answered - sent > timeout + grace;
    slowest_s = std::max(slowest_s, seconds(*answered - sent));
    whole_s = std::max(whole_s, seconds(*answered - start));
  }
};

// Ten thousand monitor_http calls handed in at once through the dispatcher; the peak thread
// count is noted while they wait.
BurstFigures our_burst(World &w, const std::string &url, std::chrono::seconds timeout,
                       std::size_t &peak_threads) {
  std::string args = R"({"url":")" + url + R"(","method":"GET","timeoutSeconds":)" +
                     std::to_string(timeout.count()) + "}";
  std::vector<std::shared_ptr<TimedReply>> replies;
  std::vector<Clock::time_point> sent;
  replies.reserve(burst_calls);
  sent.reserve(burst_calls);
  auto cpu = process_cpu_us();
  auto start = Clock::now();
  for (int i = 0; i < burst_calls; ++i) {
    sent.push_back(Clock::now());
    replies.push_back(w.send<TimedReply>(args));
  }
  auto until = start + timeout + give_up;
  while (
      !replies.back()->wait_until(std::min(until, Clock::now() + std::chrono::milliseconds(50))) &&
      Clock::now() < until)
    peak_threads = std::max(peak_threads, count_entries("/proc/self/task"));
  BurstFigures figures;
  figures.cpu_s = (process_cpu_us() - cpu) / 1e6;
  for (int i = 0; i < burst_calls; ++i) {
    auto &r = *replies[i];
    if (!r.wait_until(sent[i] + timeout + give_up)) {
      figures.count(start, sent[i], std::nullopt, false, timeout);
      continue;
    }
    auto v = json::parse(r.text, json::Mode::Arguments);
    const json::Value *status = v ? v->find("statusCode") : nullptr;
    figures.count(start, sent[i], r.at, status && !status->is_null() && status->as_uint() == 200,
                  timeout);
  }
  return figures;
}

// The same burst on a bare libcurl multi handle, the baseline: epoll and curl_multi_socket_action
// on the calling thread, every request added at once with the same time-out, a new connection
// each, curl's next time-out asked for before every wait.
class BareBurst {
public:
  BareBurst() : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_multi(curl_multi_init()) {
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, on_socket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
  }
  ~BareBurst() {
    curl_multi_cleanup(m_multi);
    ::close(m_epoll);
  }

  BurstFigures run(const std::string &url, std::chrono::seconds timeout) {
    std::vector<Clock::time_point> sent(burst_calls);
    std::vector<std::optional<Clock::time_point>> answered(burst_calls);
    std::vector<bool> ok(burst_calls);
    std::vector<CURL *> handles(burst_calls);
    auto cpu = process_cpu_us();
    auto start = Clock::now();
    for (std::size_t i = 0; i < handles.size(); ++i) {
      sent[i] = Clock::now();
      CURL *h = handles[i] = curl_easy_init();
      curl_easy_setopt(h, CURLOPT_URL, url.c_str());
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count() * 1000));
      curl_easy_setopt(h, CURLOPT_PRIVATE, reinterpret_cast<void *>(i));
      curl_multi_add_handle(m_multi, h);
    }
    std::size_t left = handles.size();
    auto until = start + timeout + give_up;
    int running = 0;
    while (left > 0 && Clock::now() < until) {
      long due_ms = -1;
      curl_multi_timeout(m_multi, &due_ms);
      if (due_ms == 0) {
        curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
      } else {
        epoll_event events[256];
        int n = epoll_wait(m_epoll, events, 256, due_ms < 0 || due_ms > 100 ? 100 : int(due_ms));
        for (int e = 0; e < n; ++e) {
          int flags = (events[e].events & EPOLLIN ? CURL_CSELECT_IN : 0) |
                      (events[e].events & EPOLLOUT ? CURL_CSELECT_OUT : 0) |
                      (events[e].events & (EPOLLERR | EPOLLHUP) ? CURL_CSELECT_ERR : 0);
          curl_multi_socket_action(m_multi, events[e].data.fd, flags, &running);
        }
      }
      int queued = 0;
      while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
          continue;
        void *index = nullptr;
        long status = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &index);
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        auto i = reinterpret_cast<std::size_t>(index);
        answered[i] = Clock::now();
        ok[i] = status == 200;
        --left;
      }
    }
    BurstFigures figures;
    figures.cpu_s = (process_cpu_us() - cpu) / 1e6;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      figures.count(start, sent[i], answered[i], ok[i], timeout);
      curl_multi_remove_handle(m_multi, handles[i]);
      curl_easy_cleanup(handles[i]);
    }
    return figures;
  }

private:
  static int on_socket(CURL *, curl_socket_t fd, int what, void *self, void *watched) {
    auto &bare = *static_cast<BareBurst *>(self);
    if (what == CURL_POLL_REMOVE) {
      epoll_ctl(bare.m_epoll, EPOLL_CTL_DEL, fd, nullptr);
      return 0;
    }
    epoll_event event{};
    event.events = (what & CURL_POLL_IN ? EPOLLIN : 0u) | (what & CURL_POLL_OUT ? EPOLLOUT : 0u);
    event.data.fd = fd;
    epoll_ctl(bare.m_epoll, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
    curl_multi_assign(bare.m_multi, fd, &bare);
    return 0;
  }

  int m_epoll;
  CURLM *m_multi;
};

// A server that answers each request after a second with ample time; one whose listen queue
// overflows, so that connections wait for the kernel to take their SYN again; one that reads
// nothing, so that every call ends by its time-out.
struct Scenario {
  const char *name;
  int delay_ms;
  int backlog;
  bool stall;
  int timeout_s;
  std::string url; // a server of another's (--url), none of ours started
};

// Each round runs our burst and the bare one, the order swapped every round; whatever a burst
// leaves must be gone before the next starts.
void BM_burst(benchmark::State &state, Scenario scenario) {
  auto &w = world();
  std::optional<Server> server;
  std::string url = scenario.url;
  if (url.empty()) {
    std::vector<std::string> args{std::to_string(scenario.delay_ms),
                                  std::to_string(scenario.backlog)};
    if (scenario.stall)
      args.push_back("stall");
    url = server.emplace(args).url();
  }
  auto timeout = std::chrono::seconds(scenario.timeout_s);
  // The client, its multi handle and the event loop's reactor exist before the count starts.
  w.send<CapturedReply>(monitor_args(Server({"0"}).url()))->wait();
  BareBurst bare;
  auto threads_before = count_entries("/proc/self/task");
  auto fds_before = count_entries("/proc/self/fd");
  std::size_t peak_threads = 0, fds_left = 0;
  BurstFigures ours_all, bare_all;
  std::vector<double> ratios;
  bool ours_first = false;
  int round = 0;
  for (auto _ : state) {
    BurstFigures ours, base;
    auto settle = [&] {
      auto until = Clock::now() + give_up;
      while (count_entries("/proc/self/fd") > fds_before && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto fds = count_entries("/proc/self/fd");
      fds_left = std::max(fds_left, fds > fds_before ? fds - fds_before : 0);
    };
    auto served = [&](auto run) {
      double before = server ? server->cpu_s() : 0;
      BurstFigures figures = run();
      figures.server_cpu_s = server ? server->cpu_s() - before : 0;
      settle();
      return figures;
    };
    auto run_ours = [&] { return our_burst(w, url, timeout, peak_threads); };
    auto run_bare = [&] { return bare.run(url, timeout); };
    ours_first = !ours_first;
    if (ours_first) {
      ours = served(run_ours);
      base = served(run_bare);
    } else {
      base = served(run_bare);
      ours = served(run_ours);
    }
    double ratio = ours.whole_s / base.whole_s;
    ratios.push_back(ratio);
    std::printf("%s round %d: ours %zu ok, %zu lost, %zu late, slowest %.2f s, whole %.2f s, cpu "
                "%.2f s, server cpu %.2f s; bare %zu ok, %zu lost, %zu late, slowest %.2f s, whole "
                "%.2f s, cpu %.2f s, server cpu %.2f s; ratio %.2f\n",
                scenario.name, ++round, ours.ok, ours.lost, ours.late, ours.slowest_s, ours.whole_s,
                ours.cpu_s, ours.server_cpu_s, base.ok, base.lost, base.late, base.slowest_s,
                base.whole_s, base.cpu_s, base.server_cpu_s, ratio);
    std::fflush(stdout);
    for (auto [all, one] : {std::pair{&ours_all, &ours}, std::pair{&bare_all, &base}}) {
      all->ok += one->ok;
      all->lost += one->lost;
      all->late += one->late;
      all->slowest_s = std::max(all->slowest_s, one->slowest_s);
      all->whole_s = std::max(all->whole_s, one->whole_s);
    }
  }
  state.counters["ok"] = static_cast<double>(ours_all.ok);
  state.counters["lost"] = static_cast<double>(ours_all.lost);
  state.counters["late"] = static_cast<double>(ours_all.late);
  state.counters["slowest_s"] = ours_all.slowest_s;
  state.counters["bare_ok"] = static_cast<double>(bare_all.ok);
  state.counters["bare_lost"] = static_cast<double>(bare_all.lost);
  state.counters["bare_late"] = static_cast<double>(bare_all.late);
  state.counters["bare_slowest_s"] = bare_all.slowest_s;
  state.counters["ratio_median"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["threads_before"] = static_cast<double>(threads_before);
  state.counters["threads_peak"] = static_cast<double>(peak_threads);
  state.counters["fds_left"] = static_cast<double>(fds_left);
}
BENCHMARK_CAPTURE(BM_burst, answer_after_1s,
                  Scenario{"answer_after_1s", 1000, 65535, false, 10, {}})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_burst, queue_overflow, Scenario{"queue_overflow", 0, 16, false, 2, {}})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_burst, server_reads_nothing,
                  Scenario{"server_reads_nothing", 0, 16, true, 2, {}})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Busy processes beside the benchmark for the whole run (--busy=N), sharing its CPUs when it runs
// under taskset; each ends with the benchmark, or after ten minutes by itself.
class BusyLoad {
public:
  explicit BusyLoad(int count) {
    for (int i = 0; i < count; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        auto until = Clock::now() + std::chrono::minutes(10);
        for (volatile unsigned spin = 0; Clock::now() < until;)
          for (int k = 0; k < 1000000; ++k)
            spin = spin + 1;
        _exit(0);
      }
      if (pid > 0)
        m_pids.push_back(pid);
    }
  }
  ~BusyLoad() {
    for (pid_t pid : m_pids)
      kill(pid, SIGKILL);
    for (pid_t pid : m_pids)
      waitpid(pid, nullptr, 0);
  }

private:
  std::vector<pid_t> m_pids;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  int busy = 0, timeout_s = 2;
  std::string url;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--busy="))
      busy = std::atoi(argv[i] + 7);
    else if (arg.starts_with("--url="))
      url = arg.substr(6);
    else if (arg.starts_with("--timeout="))
      timeout_s = std::atoi(argv[i] + 10);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  if (!url.empty())
    benchmark::RegisterBenchmark("BM_burst/given_url", BM_burst,
                                 Scenario{"given_url", 0, 0, false, timeout_s, url})
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
  BusyLoad load(busy);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
