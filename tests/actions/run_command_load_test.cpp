// A run's answer comes at its own time-out, judged by the clock: a program of its own, so that
// the builds that run many times slower can leave it out.
#include "test_env.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace tsl;
using namespace tsl::testing;

namespace {

// A reply that notes when it was given.
class TimedReply : public CapturedReply {
public:
  void resolve(std::string text) override {
    at = std::chrono::steady_clock::now();
    CapturedReply::resolve(std::move(text));
  }
  void reject(std::string text) override {
    at = std::chrono::steady_clock::now();
    CapturedReply::reject(std::move(text));
  }
  std::chrono::steady_clock::time_point at;
};

TEST(RunCommand, RunsHoldNoWorkerAndEachAnswersAtItsOwnTimeOut) {
  // One worker for every command: a run that held it while its process runs keeps the rest waiting.
  Bench one(1);
  struct Sent {
    std::shared_ptr<TimedReply> reply;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Sent> sent;
  for (int i = 0; i < 12; ++i) {
    auto reply = std::make_shared<TimedReply>();
    auto args = json::parse(R"({"shell":"sh","command":"sleep 4","timeoutSeconds":1})",
                            json::Mode::Arguments);
    commands::Call call{"execute_command", *args, "main",
                        std::make_shared<commands::Answer>(reply)};
    sent.push_back({reply, std::chrono::steady_clock::now()});
    ASSERT_TRUE(one.dispatcher.invoke_handler(call));
  }
  for (auto &s : sent) {
    ASSERT_TRUE(s.reply->wait(std::chrono::seconds(20)));
    auto answer = json::parse(s.reply->text(), json::Mode::Arguments);
    ASSERT_TRUE(answer) << s.reply->text();
    EXPECT_EQ(answer->find("error")->as_string(), "Command timed out after 1 seconds");
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(s.reply->at - s.at);
    EXPECT_GE(took.count(), 1000);
    EXPECT_LE(took.count(), 3000) << "answered long after its time-out";
  }
  // The abandoned runs are reaped once they end.
  EXPECT_TRUE(children_gone());
  EXPECT_EQ(child_count(), 0u);
}

} // namespace
