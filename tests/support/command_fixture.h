// A dispatcher over a fake application with a 1920 x 1080 primary monitor and a data directory
// of the test's own, with the preferences file the anchor bar and the quick-access windows read.
#pragma once

#include "commands/dispatcher.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tsl::testing {

struct CommandFixture {
  TempDir dir;
  FakeApp app{dir.path()};
  commands::TaskPool pool{1, 4};
  commands::Dispatcher dispatcher{app, pool, program::command_table()};

  CommandFixture() { app.all_monitors.push_back(Monitor{"screen", {0, 0}, {1920, 1080}, 1.0}); }

  std::shared_ptr<CapturedReply> call(const std::string &name, const std::string &args = "{}",
                                      const std::string &caller = "main") {
    auto reply = std::make_shared<CapturedReply>();
    auto parsed = json::parse(args, json::Mode::Arguments);
    EXPECT_TRUE(parsed) << args;
    commands::Call c{name, std::move(parsed).value(), caller,
                     std::make_shared<commands::Answer>(reply)};
    EXPECT_TRUE(dispatcher.invoke_handler(c)) << name;
    EXPECT_TRUE(reply->wait()) << name;
    return reply;
  }

  std::filesystem::path preferences() const { return dir.path() / "preferences.json"; }
  void write_preferences(const std::string &text) const { std::ofstream(preferences()) << text; }
  // A whole preferences document with these anchor members.
  void write_anchor(const std::string &members) const {
    write_preferences(R"({"autoStartMonitors":true,"showConsole":false,)"
                      R"("checkForUpdatesAutomatically":true,"anchor":)" +
                      members + "}");
  }
  std::string read_preferences() const {
    std::ifstream in(preferences());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

} // namespace tsl::testing
