/*
 * Tests how the dispatcher reads arguments, picks a thread for each kind of command and delivers
 * answers, using a small table of commands made for the purpose. A test sends a call and gets back
 * a reply that may be filled at once, by a pool worker, or by the test itself. Latches and kept
 * answers, reached through globals, let the test decide when a command ends, so the order of
 * events does not rest on sleeps. Tests must set or clear these globals before they send calls
 * that use them.
 */
#include "commands/dispatcher.h"
#include "support/fake_app.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using namespace tsl;
using namespace tsl::commands;
using tsl::testing::CapturedReply;
using tsl::testing::FakeApp;

namespace {

// The reply is shared with the call's answer, so it can be filled after send() has returned;
// handled tells whether the dispatcher knew the name.
struct Sent {
  std::shared_ptr<CapturedReply> reply = std::make_shared<CapturedReply>();
  bool handled = false;
};

Sent send(Dispatcher &d, const std::string &name, const std::string &args_json,
          std::string label = "main") {
  Sent s;
  // The parse result is used without a check, so args_json must be valid JSON.
  Call call{name, *json::parse(args_json, json::Mode::Arguments), std::move(label),
            std::make_shared<Answer>(s.reply)};
  s.handled = d.invoke_handler(call);
  return s;
}

Sent send_bytes(Dispatcher &d, const std::string &name) {
  Sent s;
  // A raw bytes payload has no keys, so commands that read named arguments have to refuse it.
  Call call{name, Bytes{"\x01\x02"}, "main", std::make_shared<Answer>(s.reply)};
  s.handled = d.invoke_handler(call);
  return s;
}

// Commands of a test-only table, one per argument kind, answering what they read.
Result<std::string> echo_kinds(Context &c) {
  // Arguments are read in a fixed order and the first bad one ends the command, so that order
  // decides which error is reported.
  auto text = c.args.text("text");
  if (!text)
    return std::move(text).take_error();
  auto number = c.args.number("number");
  if (!number)
    return std::move(number).take_error();
  auto whole = c.args.optional_whole("whole");
  if (!whole)
    return std::move(whole).take_error();
  auto flag = c.args.optional_boolean("flag");
  if (!flag)
    return std::move(flag).take_error();
  auto list = c.args.optional_text_list("list");
  if (!list)
    return std::move(list).take_error();
  auto map = c.args.optional_text_object("map");
  if (!map)
    return std::move(map).take_error();
  // Absent and null options both print as "-", while lists and maps print only their size. The
  // quotes make the answer a JSON string; the text is not escaped, so inputs must not need it.
  std::string out = "\"" + *text + "|" + std::to_string(*number) + "|" +
                    (*whole ? std::to_string(**whole) : "-") + "|" +
                    (*flag ? (**flag ? "t" : "f") : "-") + "|" +
                    (*list ? std::to_string((*list)->size()) : "-") + "|" +
                    (*map ? std::to_string((*map)->size()) : "-") + "\"";
  return out;
}

// Points to a latch on the running test's stack. It must be set before a command that waits on it
// is sent, and counted down before the test waits for that command's answer.
std::latch *g_release = nullptr;

Result<std::string> slow(Context &) {
  g_release->wait();
  return std::string("\"slow\"");
}

Result<std::string> fast(Context &c) {
  auto v = c.args.text("v");
  if (!v)
    return std::move(v).take_error();
  return "\"" + *v + "\"";
}

Result<std::string> failing(Context &) { return fail("Failed to do it: because"); }

// A started command keeps its answer for the test to give later.
std::vector<std::shared_ptr<Answer>> g_started;

void start_later(Context &c, std::shared_ptr<Answer> answer) {
  auto v = c.args.text("v");
  if (!v)
    return answer->reject(v.error());
  // No lock is needed, since the table runs this command on the thread that sends it.
  g_started.push_back(std::move(answer));
}

// A call whose answer is kept for the test to give, with the time the call arrived.
struct Held {
  std::shared_ptr<Answer> answer;
  std::string v;
  std::chrono::steady_clock::time_point arrived;
};
// Unlike g_started, this list is filled on a pool worker and read by the test thread, hence the
// mutex.
std::mutex g_held_mutex;
std::vector<Held> g_held;

void answer_later(Context &c, std::shared_ptr<Answer> answer) {
  auto v = c.args.text("v");
  if (!v)
    return answer->reject(v.error());
  std::lock_guard lock(g_held_mutex);
  // Keeping the answer leaves the call open after the body has returned, and the arrival time is
  // copied because the context belongs to the call.
  g_held.push_back({std::move(answer), *v, c.call.arrived});
}

// In-order bodies note the order they ran in and how many ran at once; the first call waits.
struct InOrderSeen {
  std::mutex mutex;
  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  // The highest value that running has reached; above 1 would mean that two bodies overlapped.
  int running = 0, most = 0;
};
InOrderSeen *g_in_order = nullptr;

Result<std::string> in_order(Context &c) {
  // A call without "v" returns before it touches the counters, so it leaves no trace in the order
  // or the threads.
  auto v = c.args.text("v");
  if (!v)
    return std::move(v).take_error();
  {
    // The lock ends with this block, before the wait below. If it were held while waiting, a
    // second body would block on it and its overlap would not be counted.
    std::lock_guard lock(g_in_order->mutex);
    g_in_order->most = std::max(g_in_order->most, ++g_in_order->running);
    g_in_order->threads.push_back(std::this_thread::get_id());
  }
  // Only the call named "0" waits, which holds up the queue behind it.
  if (*v == "0")
    g_release->wait();
  std::lock_guard lock(g_in_order->mutex);
  g_in_order->order.push_back(*v);
  --g_in_order->running;
  return "\"" + *v + "\"";
}

// Sync bodies run in the caller, Async ones on pool workers, and InOrder ones off the caller but
// one after another. Bodies that also take an Answer reply themselves, under either Sync or Async.
std::vector<Command> test_table() {
  return {{"echo_kinds", Run::Sync, echo_kinds},     {"slow_async", Run::Async, slow},
          {"fast_async", Run::Async, fast},          {"failing", Run::Sync, failing},
          {"later_async", Run::Async, answer_later}, {"started", Run::Sync, start_later},
          {"in_order", Run::InOrder, in_order}};
}

} // namespace

TEST(Dispatcher, ArgumentKindsAndTheirRejections) {
  FakeApp app("/nonexistent");
  TaskPool pool;
  Dispatcher d(app, pool, test_table());
  struct Case {
    const char *args;
    bool ok;
    const char *answer;
  };
  const std::string prefix = "invalid args `";
  // Unknown keys are ignored and the last of two equal keys wins. The "whole" rows show three
  // different refusals: 2.5 has the wrong type, -1 is an integer with a bad value, and
  // 18446744073709551616, which is 2^64 and one more than u64 can hold, is read as a floating
  // point number. An array has no keys, so its first argument counts as missing.
  const Case cases[] = {
      {R"({"text":"a","number":250})", true, "\"a|250.000000|-|-|-|-\""},
      {R"({"text":"a","number":2.5,"whole":0,"flag":true,"list":["x",""],"map":{"k":"v"},"extra":[1]})",
       true, "\"a|2.500000|0|t|2|1\""},
      {R"({"text":"a","number":1,"whole":null,"flag":null,"list":null,"map":null})", true,
       "\"a|1.000000|-|-|-|-\""},
      {R"({"number":1})", false,
       "invalid args `text` for command `echo_kinds`: command echo_kinds missing required key "
       "text"},
      {R"({"text":null,"number":1})", false,
       "invalid args `text` for command `echo_kinds`: invalid type: null, expected a string"},
      {R"({"text":5,"number":1})", false,
       "invalid args `text` for command `echo_kinds`: invalid type: integer `5`, expected a "
       "string"},
      {R"({"text":"a","number":"1"})", false,
       "invalid args `number` for command `echo_kinds`: invalid type: string \"1\", expected f64"},
      {R"({"text":"a","number":1,"whole":2.5})", false,
       "invalid args `whole` for command `echo_kinds`: invalid type: floating point `2.5`, "
       "expected u64"},
      {R"({"text":"a","number":1,"whole":-1})", false,
       "invalid args `whole` for command `echo_kinds`: invalid value: integer `-1`, expected u64"},
      {R"({"text":"a","number":1,"whole":18446744073709551616})", false,
       "invalid args `whole` for command `echo_kinds`: invalid type: floating point "
       "`1.8446744073709552e19`, expected u64"},
      {R"({"text":"a","number":1,"flag":1})", false,
       "invalid args `flag` for command `echo_kinds`: invalid type: integer `1`, expected a "
       "boolean"},
      {R"({"text":"a","number":1,"list":["x",3]})", false,
       "invalid args `list` for command `echo_kinds`: invalid type: integer `3`, expected a "
       "string"},
      {R"({"text":"a","number":1,"map":{"k":null}})", false,
       "invalid args `map` for command `echo_kinds`: invalid type: null, expected a string"},
      {R"(["a",1])", false,
       "invalid args `text` for command `echo_kinds`: command echo_kinds missing required key "
       "text"},
      {R"({"text":"first","number":1,"text":"last"})", true, "\"last|1.000000|-|-|-|-\""},
  };
  for (const auto &c : cases) {
    auto s = send(d, "echo_kinds", c.args);
    EXPECT_TRUE(s.handled);
    // A Sync command has answered by the time send() returns, so no wait is needed.
    ASSERT_TRUE(s.reply->answered()) << c.args;
    EXPECT_EQ(s.reply->ok(), c.ok) << c.args;
    EXPECT_EQ(s.reply->text(), c.answer) << c.args;
  }
  auto bytes = send_bytes(d, "echo_kinds");
  EXPECT_EQ(bytes.reply->text(),
            "invalid args `text` for command `echo_kinds`: command echo_kinds "
            "expected a value for key text but the IPC call used a bytes payload");
}

TEST(Dispatcher, UnknownNamesAreLeftToTheShell) {
  FakeApp app("/nonexistent");
  TaskPool pool;
  Dispatcher d(app, pool, test_table());
  // Names must match exactly: case, a trailing space or a shortened form makes them unknown. The
  // reply then stays open, which leaves the caller free to answer it.
  for (const char *name : {"Echo_kinds", "echo_kinds ", "echo", "", "ECHO_KINDS"}) {
    auto s = send(d, name, "{}");
    EXPECT_FALSE(s.handled) << name;
    EXPECT_FALSE(s.reply->answered()) << name;
  }
  EXPECT_EQ(not_found_text("Greet"), "Command Greet not found");
}

TEST(Dispatcher, ErrorTextsPassUnchangedAndAsyncAnswersComeInTheOrderTheyEnd) {
  FakeApp app("/nonexistent");
  TaskPool pool;
  Dispatcher d(app, pool, test_table());
  auto failed = send(d, "failing", "{}");
  EXPECT_FALSE(failed.reply->ok());
  EXPECT_EQ(failed.reply->text(), "Failed to do it: because");

  std::latch release(1);
  // Set before the slow command is sent, as its worker may reach the wait at once.
  g_release = &release;
  auto first = send(d, "slow_async", "{}");
  auto second = send(d, "fast_async", R"({"v":"quick"})");
  EXPECT_TRUE(first.handled);
  // The quick answer arrives while the slow body is still blocked, so a later call does not queue
  // behind an earlier one.
  ASSERT_TRUE(second.reply->wait());
  EXPECT_EQ(second.reply->text(), "\"quick\"");
  // This cannot race, since the latch is still closed and the slow body cannot return.
  EXPECT_FALSE(first.reply->answered());
  release.count_down();
  ASSERT_TRUE(first.reply->wait());
  EXPECT_EQ(first.reply->text(), "\"slow\"");

  auto refused = send(d, "fast_async", "{}");
  ASSERT_TRUE(refused.reply->wait());
  EXPECT_EQ(refused.reply->text(),
            "invalid args `v` for command `fast_async`: command fast_async missing required key v");
}

TEST(Dispatcher, StartedCommandsAnswerWhenTheirWorkEndsAndHoldNoPoolThread) {
  FakeApp app("/nonexistent");
  TaskPool pool;
  Dispatcher d(app, pool, test_table());
  // The list is global, so answers left by an earlier test would upset the count below.
  g_started.clear();
  auto refused = send(d, "started", "{}");
  ASSERT_TRUE(refused.reply->answered());
  EXPECT_EQ(refused.reply->text(),
            "invalid args `v` for command `started`: command started missing required key v");
  EXPECT_TRUE(g_started.empty());

  std::vector<Sent> sent;
  for (int i = 0; i < 3; ++i)
    sent.push_back(send(d, "started", R"({"v":"x"})"));
  ASSERT_EQ(g_started.size(), 3u);
  // The pool starts no thread for these calls, although three of them are open.
  EXPECT_EQ(pool.worker_count(), 0u);
  for (auto &s : sent)
    EXPECT_FALSE(s.reply->answered());
  // An answer may come from any thread and in any order; the middle one is given first, and the
  // others must stay open.
  std::thread([] { g_started[1]->resolve("\"done\""); }).join();
  EXPECT_EQ(sent[1].reply->text(), "\"done\"");
  EXPECT_FALSE(sent[0].reply->answered());
  g_started[0]->reject("gave up");
  g_started[2]->resolve("null");
  EXPECT_EQ(sent[0].reply->text(), "gave up");
  EXPECT_FALSE(sent[0].reply->ok());
  g_started.clear();
}
namespace {

TEST(Dispatcher, AnsweringBodiesAnswerLaterAndHoldNoWorkerMeanwhile) {
  FakeApp app("/nonexistent");
  // With a single worker, a body that kept it while its call stays open would block all that
  // follows.
  TaskPool pool(1, 1);
  Dispatcher d(app, pool, test_table());
  // Both calls wait behind a task that holds the only worker.
  std::latch release(1);
  g_release = &release;
  auto slow = send(d, "slow_async", "{}");
  auto kept = send(d, "later_async", R"({"v":"one"})");
  // Taken after the kept call was sent but before the latch opens, so it lies between the call's
  // arrival and the start of its body.
  auto sent = std::chrono::steady_clock::now();
  auto refused = send(d, "later_async", "{}");
  release.count_down();
  ASSERT_TRUE(refused.reply->wait());
  EXPECT_FALSE(refused.reply->ok());
  EXPECT_EQ(
      refused.reply->text(),
      "invalid args `v` for command `later_async`: command later_async missing required key v");

  // The kept call's body has returned: the worker is free, and the call is not answered yet.
  auto fast = send(d, "fast_async", R"({"v":"quick"})");
  // Only the one worker can give this answer, so it must have left the kept call's body by now.
  ASSERT_TRUE(fast.reply->wait());
  EXPECT_FALSE(kept.reply->answered());
  // The entry is moved out under the lock and the global list emptied; the answer is then given
  // without holding the mutex.
  Held held;
  {
    std::lock_guard lock(g_held_mutex);
    ASSERT_EQ(g_held.size(), 1u);
    held = std::move(g_held.front());
    g_held.clear();
  }
  EXPECT_EQ(held.v, "one");
  // The call's arrival, not the start of its body after the wait.
  EXPECT_LE(held.arrived, sent);
  std::thread([&] { held.answer->resolve("\"late\""); }).join();
  ASSERT_TRUE(kept.reply->answered());
  EXPECT_TRUE(kept.reply->ok());
  EXPECT_EQ(kept.reply->text(), "\"late\"");
}

TEST(Dispatcher, InOrderCommandsRunOffTheCallingThreadOneAtATimeInTheOrderTheyCame) {
  FakeApp app("/nonexistent");
  // Several workers are allowed, so running one at a time must come from the dispatcher and not
  // from a shortage of threads.
  TaskPool pool(1, 8);
  Dispatcher d(app, pool, test_table());
  InOrderSeen seen;
  g_in_order = &seen;
  std::latch release(1);
  g_release = &release;
  // The first body holds its task until released: every call is taken at once all the same,
  // and none of the later ones starts before it ends, however many workers are free.
  std::vector<Sent> sent;
  for (int i = 0; i < 40; ++i)
    sent.push_back(send(d, "in_order", R"({"v":")" + std::to_string(i) + R"("})"));
  // Sent last, this call waits its turn behind the forty others, and its missing argument is
  // reported only then.
  auto refused = send(d, "in_order", "{}");
  for (const auto &s : sent)
    EXPECT_TRUE(s.handled);
  // Call "0" is still waiting on the latch, so the last call cannot have run.
  EXPECT_FALSE(sent.back().reply->answered());
  release.count_down();
  ASSERT_TRUE(refused.reply->wait());
  EXPECT_FALSE(refused.reply->ok());
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(sent[i].reply->wait());
    EXPECT_EQ(sent[i].reply->text(), "\"" + std::to_string(i) + "\"");
    expected.push_back(std::to_string(i));
  }
  std::lock_guard lock(seen.mutex);
  // The refused call is not in this list, as it returned before noting anything.
  EXPECT_EQ(seen.order, expected);
  EXPECT_EQ(seen.most, 1);
  // Bodies may run on different workers, so only the calling thread is ruled out.
  for (auto id : seen.threads)
    EXPECT_NE(id, std::this_thread::get_id());
}

} // namespace
