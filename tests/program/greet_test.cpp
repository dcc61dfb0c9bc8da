/*
 * Sends the greet command through a dispatcher built on the program's own table and compares the
 * raw reply text.
 */
#include "program/command_table.h"
#include "support/fake_app.h"
#include "json/reader.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::commands;
using tsl::testing::CapturedReply;
using tsl::testing::FakeApp;

namespace {

// The arguments must be valid JSON, since the parse result is dereferenced unchecked. The reply is
// shared with the Answer, so it can be read after the call.
std::shared_ptr<CapturedReply> send(Dispatcher &d, const std::string &args_json) {
  auto reply = std::make_shared<CapturedReply>();
  Call call{"greet", *json::parse(args_json, json::Mode::Arguments), "main",
            std::make_shared<Answer>(reply)};
  EXPECT_TRUE(d.invoke_handler(call));
  return reply;
}

TEST(CommandTable, GreetIsInTheProgramTable) {
  FakeApp app("/nonexistent");
  TaskPool pool;
  Dispatcher d(app, pool, program::command_table());
  EXPECT_EQ(send(d, R"({"name":""})")->text(), "\"Hello, ! You've been greeted from C++!\"");
  EXPECT_EQ(send(d, "{}")->text(),
            "invalid args `name` for command `greet`: command greet missing required key name");
}

} // namespace
