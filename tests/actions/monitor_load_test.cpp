// Many monitor_http calls at once: each is answered within its own time-out counted from the
// moment it arrived, and none holds a thread while it waits for the network.
#include "platform/http_client.h"
#include "support/http_server.h"
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

using namespace tsl;
using namespace tsl::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Notes when the answer came.
class TimedReply : public commands::Reply {
public:
  void resolve(std::string json_text) override { set(true, std::move(json_text)); }
  void reject(std::string text) override { set(false, std::move(text)); }
  bool wait_until(Clock::time_point limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_until(lock, limit, [&] { return m_answered; });
  }
  bool answered() {
    std::lock_guard lock(m_mutex);
    return m_answered;
  }
  bool ok = false;
  std::string text;
  Clock::time_point at;

private:
  void set(bool is_ok, std::string t) {
    {
      std::lock_guard lock(m_mutex);
      m_answered = true;
      ok = is_ok;
      text = std::move(t);
      at = Clock::now();
    }
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_answered = false;
};

std::size_t thread_count() {
  std::size_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/task"))
    (void)e, ++n;
  return n;
}

// A thousand client sockets and as many on the server's side.
void raise_descriptor_limit(rlim_t needed) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GE(limit.rlim_max, needed) << "the hard descriptor limit is too low for this test";
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

TEST(MonitorHttpLoad, AThousandAtOnceAnswerWithinTheirTimeOutCountedFromTheirArrival) {
  action_world();
  raise_descriptor_limit(4096);
  // The server reads each request and then keeps it until the client gives up.
  HttpServer server{[](const HttpRequestSeen &, int fd) {
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
  }};
  constexpr int calls = 1000;
  constexpr auto timeout = 2s;
  auto descriptors_before = open_descriptor_count();
  {
    Bench bench;
    auto threads_before = thread_count();
    std::string args =
        R"({"url":)" + json::quote(server.url("/held")) + R"(,"method":"GET","timeoutSeconds":2})";
    std::vector<std::shared_ptr<TimedReply>> replies;
    std::vector<Clock::time_point> sent;
    for (int i = 0; i < calls; ++i) {
      auto reply = std::make_shared<TimedReply>();
      commands::Call call{"monitor_http", *json::parse(args, json::Mode::Arguments), "main",
                          std::make_shared<commands::Answer>(reply)};
      sent.push_back(Clock::now());
      ASSERT_TRUE(bench.dispatcher.invoke_handler(call));
      replies.push_back(reply);
    }
    // While every request waits, the process has few threads beyond the server's own.
    std::size_t most_threads = 0;
    while (!replies.front()->answered() && Clock::now() < sent.front() + timeout) {
      // Counted before the server's connections, which grow before their threads start.
      auto threads = thread_count();
      auto held = server.connections();
      // Once the first time-out is due, the server's threads of closed connections are still
      // ending: a count that may have been taken then says nothing of ours.
      if (Clock::now() >= sent.front() + timeout)
        break;
      most_threads = std::max(most_threads, threads > held ? threads - held : 0);
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(most_threads, threads_before + 20);

    // Summed up, so that a fault does not print a thousand lines.
    int failed = 0, early = 0, late = 0, uncounted = 0;
    std::chrono::milliseconds slowest{0}, widest_gap{0};
    for (int i = 0; i < calls; ++i) {
      auto &r = *replies[i];
      ASSERT_TRUE(r.wait_until(sent[i] + 30s)) << i;
      ASSERT_TRUE(r.ok) << r.text;
      auto v = json::parse(r.text, json::Mode::Arguments);
      ASSERT_TRUE(v) << r.text;
      failed += !v->find("statusCode")->is_null() || v->find("error")->is_null();
      auto latency = std::chrono::milliseconds(v->find("latencyMs")->as_uint());
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(r.at - sent[i]);
      early += latency < timeout;
      late += took >= timeout + 1500ms;
      uncounted += took - latency >= 500ms;
      slowest = std::max(slowest, took);
      widest_gap = std::max(widest_gap, took - latency);
    }
    EXPECT_EQ(failed, 0) << "answers that are not a time-out";
    EXPECT_EQ(early, 0) << "latencyMs below the time-out";
    EXPECT_EQ(late, 0) << "answered after the time-out; the slowest after " << slowest.count()
                       << " ms";
    EXPECT_EQ(uncounted, 0) << "latencyMs leaves out waiting, up to " << widest_gap.count()
                            << " ms";
  }
  auto deadline = Clock::now() + 5s;
  while (open_descriptor_count() != descriptors_before && Clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

// Calls handed to the event loop from many threads at once: none is lost while another thread's
// hand-over wakes the loop or while the loop takes what has arrived.
TEST(MonitorHttpLoad, CallsFromManyThreadsAtOnceAreAllAnswered) {
  action_world();
  raise_descriptor_limit(1024);
  HttpServer server{[](const HttpRequestSeen &, int fd) { HttpServer::respond(fd, 200, "ok"); }};
  Bench bench;
  std::string args =
      R"({"url":)" + json::quote(server.url("/ok")) + R"(,"method":"GET","timeoutSeconds":20})";
  constexpr int threads = 8, calls = 40;
  std::vector<std::shared_ptr<TimedReply>> replies(threads * calls);
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) {
        auto reply = std::make_shared<TimedReply>();
        commands::Call call{"monitor_http", *json::parse(args, json::Mode::Arguments), "main",
                            std::make_shared<commands::Answer>(reply)};
        bench.dispatcher.invoke_handler(call);
        replies[static_cast<std::size_t>(t * calls + i)] = reply;
      }
    });
  for (auto &c : callers)
    c.join();
  int unanswered = 0, failed = 0;
  auto until = Clock::now() + 30s;
  for (auto &r : replies) {
    if (!r->wait_until(until)) {
      ++unanswered;
      continue;
    }
    failed += r->text.find("\"statusCode\":200") == std::string::npos;
  }
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(failed, 0);
}

} // namespace

namespace {

// The program may end while monitors wait: their requests are dropped with everything they hold.
TEST(MonitorHttpLoad, AnEventLoopEndingMidRequestLeavesNothingBehind) {
  action_world();
  HttpServer server{[](const HttpRequestSeen &, int fd) {
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
  }};
  auto descriptors_before = open_descriptor_count();
  std::vector<std::shared_ptr<TimedReply>> replies;
  {
    Bench bench;
    std::string args = R"({"url":)" + json::quote(server.url("/held")) + R"(,"method":"GET"})";
    for (int i = 0; i < 50; ++i) {
      replies.push_back(std::make_shared<TimedReply>());
      commands::Call call{"monitor_http", *json::parse(args, json::Mode::Arguments), "main",
                          std::make_shared<commands::Answer>(replies.back())};
      ASSERT_TRUE(bench.dispatcher.invoke_handler(call));
    }
    auto until = Clock::now() + 10s;
    while (server.requests().size() < 50 && Clock::now() < until)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.requests().size(), 50u);
  }
  for (auto &r : replies)
    EXPECT_FALSE(r->answered());
  auto until = Clock::now() + 5s;
  while (open_descriptor_count() != descriptors_before && Clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

} // namespace

namespace {

// A server that reads each request and keeps it until the client gives up.
void hold(const HttpRequestSeen &, int fd) {
  char byte;
  while (::recv(fd, &byte, 1, 0) > 0) {
  }
}

platform::HttpRequest held_request(const HttpServer &server, uint64_t timeout_seconds) {
  platform::HttpRequest request;
  request.method = "GET";
  request.url = server.url("/held");
  request.timeout_seconds = timeout_seconds;
  return request;
}

// The client on an event loop of the test's own, run on this thread: what runs when is then
// fixed by the order handlers were handed in.
TEST(MonitorHttpLoad, TheEventLoopRestsOnceTheLastExchangeHasTimedOut) {
  action_world();
  HttpServer server{hold};
  asio::io_context io(1);
  bool answered = false;
  platform::http_exchange(io, held_request(server, 1), [&](Result<platform::HttpOutcome> outcome) {
    answered = true;
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->error);
  });
  auto until = Clock::now() + 20s;
  while (!answered && Clock::now() < until)
    io.run_one_for(1s);
  ASSERT_TRUE(answered);
  io.poll(); // whatever the end itself handed in
  EXPECT_EQ(io.run_one_for(500ms), 0u) << "the event loop is still woken with nothing to do";
}

// Calls whose deadline came while they waited for their start are all answered in the next turn,
// though others came before them and only a few are started at a time.
TEST(MonitorHttpLoad, CallsWhoseDeadlineCameWhileTheyWaitedAreAnsweredAtOnce) {
  action_world();
  raise_descriptor_limit(1024);
  HttpServer server{hold};
  asio::io_context io(1);
  constexpr int waiting = 40, overdue = 100;
  int answered_overdue = 0;
  for (int i = 0; i < waiting; ++i)
    platform::http_exchange(io, held_request(server, 60), [](Result<platform::HttpOutcome>) {
      ADD_FAILURE() << "answered early";
    });
  for (int i = 0; i < overdue; ++i) {
    auto request = held_request(server, 1);
    request.start -= 2s; // as if it had waited that long already
    platform::http_exchange(io, std::move(request), [&](Result<platform::HttpOutcome> outcome) {
      ++answered_overdue;
      ASSERT_TRUE(outcome);
      EXPECT_EQ(outcome->error, "operation timed out");
      EXPECT_GE(outcome->latency_ms, 2000u);
    });
  }
  // Behind the client's first turn.
  std::optional<int> seen;
  asio::post(io, [&] { seen = answered_overdue; });
  while (!seen)
    io.run_one();
  EXPECT_EQ(*seen, overdue);
  // The calls still waiting are dropped with the event loop.
}

// The client's connections to the server's port that are open now.
int connections_to(int port) {
  int count = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) == 0 &&
        peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
      ++count;
  }
  return count;
}

// Transfers due together are all answered before any of them is ended: ending one costs curl
// tens of microseconds, its connection closed among other things, and thousands ended in one of
// curl's calls held every answer back until the last of them.
TEST(MonitorHttpLoad, TransfersDueTogetherAreAllAnsweredBeforeAnyOfThemIsEnded) {
  action_world();
  raise_descriptor_limit(1024);
  HttpServer server{hold};
  asio::io_context io(1);
  constexpr int calls = 200;
  int answered = 0;
  std::optional<int> open_at_first_answer;
  auto start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    // Time enough for every start to come before the deadline on a loaded machine (a sanitizer
    // build with the other suites beside it): one that came after would be answered without a
    // connection, and count as one ended early.
    auto request = held_request(server, 5);
    request.start = start; // all due at the same moment
    platform::http_exchange(io, std::move(request), [&](Result<platform::HttpOutcome> outcome) {
      if (answered++ == 0)
        open_at_first_answer = connections_to(server.port());
      ASSERT_TRUE(outcome);
      EXPECT_EQ(outcome->status, std::nullopt);
      EXPECT_TRUE(outcome->error);
    });
  }
  auto until = Clock::now() + 20s;
  while (answered < calls && Clock::now() < until)
    io.run_one_for(1s);
  ASSERT_EQ(answered, calls);
  EXPECT_EQ(*open_at_first_answer, calls) << "connections ended before the first answer";
  // Then they all end.
  while (connections_to(server.port()) > 0 && Clock::now() < until)
    io.run_one_for(100ms);
  EXPECT_EQ(connections_to(server.port()), 0);
}

// A burst is started a turn at a time: other work that comes while it is being started (here a
// handler handed in after the first answer, behind the turn that gave it, as a socket that
// became ready would be) waits for one turn more, not for the whole burst.
TEST(MonitorHttpLoad, ABurstIsStartedATurnAtATimeBetweenTheEventLoopsOtherWork) {
  asio::io_context io(1);
  constexpr int calls = 1000;
  int answered = 0;
  std::optional<int> seen;
  platform::HttpRequest request;
  request.method = "GET";
  request.url = "http://[/"; // answered at its start, without a transfer
  for (int i = 0; i < calls; ++i)
    platform::http_exchange(io, request, [&](Result<platform::HttpOutcome>) {
      if (++answered == 1)
        asio::post(io, [&] { asio::post(io, [&] { seen = answered; }); });
    });
  while (!seen)
    io.run_one();
  EXPECT_LT(*seen, calls);
  io.run();
  EXPECT_EQ(answered, calls);
}

// A burst's first answers hand their handles on to the calls still waiting for their start:
// nothing an exchange set on its handle (its method, its fields) reaches the next one's request.
TEST(MonitorHttpLoad, HandlesPassedOnWithinABurstKeepNothingOfTheirLastExchange) {
  action_world();
  raise_descriptor_limit(2048);
  HttpServer server([](const HttpRequestSeen &seen, int fd) {
    auto field = seen.headers.find("x-call");
    HttpServer::respond(fd, 200,
                        seen.method + " " + (field == seen.headers.end() ? "-" : field->second));
  });
  asio::io_context io(1);
  // Several turns of starts: the first are answered while the last still wait.
  constexpr int calls = 600;
  constexpr const char *methods[] = {"GET", "DELETE", "HEAD", "PUT"};
  int answered = 0;
  for (int i = 0; i < calls; ++i) {
    platform::HttpRequest request;
    request.method = methods[i % 4];
    request.url = server.url("/");
    request.timeout_seconds = 60;
    std::string field = "-";
    if (i % 3 == 0)
      request.headers.emplace_back("X-Call", field = std::to_string(i));
    // A HEAD answer has no body, and a body where none belongs shows a HEAD left behind.
    std::string expected = request.method == "HEAD" ? "" : request.method + " " + field;
    platform::http_exchange(io, std::move(request),
                            [&answered, i, expected](Result<platform::HttpOutcome> outcome) {
                              ++answered;
                              ASSERT_TRUE(outcome);
                              EXPECT_EQ(outcome->status, 200) << "call " << i;
                              EXPECT_EQ(outcome->body.value_or("?"), expected) << "call " << i;
                            });
  }
  auto until = Clock::now() + 60s;
  while (answered < calls && Clock::now() < until)
    io.run_one_for(1s);
  EXPECT_EQ(answered, calls);
}

} // namespace
