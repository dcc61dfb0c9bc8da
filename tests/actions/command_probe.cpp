// Runs one command of the real command table in a process of its own and prints its answer, so a
// test can give each case its own PATH, XDG folders and BROWSER before GIO reads any of them.
// Usage: command_probe <command> <arguments as JSON>; prints "resolved <text>" or "rejected
// <text>".
#include "commands/dispatcher.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"
#include "json/reader.h"

#include <cstdio>

int main(int argc, char **argv) {
  using namespace tsl;
  if (argc != 3) {
    std::fprintf(stderr, "usage: command_probe <command> <arguments as JSON>\n");
    return 2;
  }
  auto args = json::parse(argv[2], json::Mode::Arguments);
  if (!args) {
    std::fprintf(stderr, "bad arguments: %s\n", args.error().c_str());
    return 2;
  }
  testing::TempDir data;
  testing::FakeApp app{data.path()};
  commands::TaskPool pool;
  commands::Dispatcher dispatcher{app, pool, program::command_table()};
  auto reply = std::make_shared<testing::CapturedReply>();
  commands::Call call{argv[1], std::move(args).value(), "main",
                      std::make_shared<commands::Answer>(reply)};
  if (!dispatcher.invoke_handler(call) || !reply->wait()) {
    std::fprintf(stderr, "no answer\n");
    return 3;
  }
  std::printf("%s %s", reply->ok() ? "resolved" : "rejected", reply->text().c_str());
  return 0;
}
