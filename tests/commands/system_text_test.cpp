// A text that reaches the system (a command line, a path, an address, a header, a file name) would
// be cut short at a NUL character: every command refuses one through the real dispatcher, and
// runs, requests and writes nothing.
#include "storage/storage_fixture.h"
#include "support/http_server.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::testing;

namespace {

// Each case puts a NUL into exactly one argument of one command and calls it through the bench.
// The refusal must name that argument, and four traces must stay unchanged: the marker file, the
// launch records, the server's request count and a snapshot of the data folder. The last part
// checks the opposite for workspace content, which is stored and read back with its NUL.
TEST(SystemTexts, ANulIsRefusedAndNothingRunsOrIsWritten) {
  action_world();
  // The loop demands an empty records folder after each case, so whatever an earlier test recorded
  // has to go first.
  clear_records();
  install_standin("record.sh", "x-terminal-emulator");
  install_standin("record.sh", "tool");
  HttpServer server([](const HttpRequestSeen &, int fd) { HttpServer::respond(fd, 200, "ok"); });
  Bench bench;
  const fs::path data = bench.app.data_dir().value();
  // These files give a shortened name something to hit: "w" followed by a NUL and "x", cut at the
  // NUL, is "w", and w.json is there to be loaded or deleted.
  put_file(data / "themes" / "active-theme.txt", "theme-light");
  put_file(data / "workspaces" / "w.json", "{}");
  put_file(data / "templates" / "t.json", "{}");

  const fs::path marker = action_world().root.path() / "ran";
  const fs::path preview = action_world().root.path() / "preview.txt";
  put_file(preview, "text");
  const std::string touch = json::quote("touch " + marker.string());
  // The NUL is the last character here, so a cut at it would leave a complete, working touch
  // command and the marker would appear.
  const std::string touch_nul = json::quote("touch " + marker.string() + std::string(1, '\0'));
  const std::string tool = (action_world().bin / "tool").string();
  const std::string browser = (action_world().bin / "fakebrowser").string();
  // The length 2 is needed because a string built from the bare literal would end at its first
  // character, the NUL. For "bash" the result is six characters: the four letters, the NUL and
  // "x".
  auto nul = [](const std::string &text) { return json::quote(text + std::string("\0x", 2)); };

  // The args text is the inside of a JSON object, without its braces, and key is the argument that
  // the refusal has to name.
  struct Case {
    std::string command, args, key;
  };
  std::vector<Case> cases;
  for (std::string name : {"execute_command", "execute_command_stream", "open_terminal"}) {
    // Only the streaming command gets a session id. It carries its own comma, so the rest of the
    // arguments can be the same for all three commands.
    const std::string lead = name == "execute_command_stream" ? R"("sessionId":"s",)" : "";
    cases.push_back({name, lead + R"("shell":"bash","command":)" + touch_nul, "command"});
    cases.push_back({name, lead + R"("shell":)" + nul("bash") + R"(,"command":)" + touch, "shell"});
    cases.push_back(
        {name, lead + R"("shell":"bash","command":)" + touch + R"(,"workingDirectory":)" + nul("/"),
         "workingDirectory"});
  }
  // For a list or an object the refusal names the whole argument: a NUL in the second element
  // gives "args", and one in a header's name or value gives "headers".
  const Case more[] = {
      {"open_file", R"("path":)" + nul(tool), "path"},
      {"open_file", R"("path":)" + json::quote(tool) + R"(,"args":["a",)" + nul("b") + "]", "args"},
      {"read_file_preview", R"("path":)" + nul(preview.string()) + R"(,"maxChars":10)", "path"},
      {"open_url_in_browser",
       R"("url":)" + nul(server.url()) + R"(,"browserPath":)" + json::quote(browser), "url"},
      {"open_url_in_browser",
       R"("url":)" + json::quote(server.url()) + R"(,"browserPath":)" + nul(browser),
       "browserPath"},
      {"monitor_http", R"("url":)" + nul(server.url()) + R"(,"method":"GET")", "url"},
      {"monitor_http",
       R"("url":)" + json::quote(server.url()) + R"(,"method":"GET","headers":{)" + nul("X-Name") +
           R"(:"v"})",
       "headers"},
      {"monitor_http",
       R"("url":)" + json::quote(server.url()) + R"(,"method":"GET","headers":{"X-Value":)" +
           nul("v") + "}",
       "headers"},
      {"load_workspace", R"("id":)" + nul("w"), "id"},
      {"delete_workspace", R"("id":)" + nul("w"), "id"},
      {"load_template", R"("id":)" + nul("t"), "id"},
      {"delete_template", R"("id":)" + nul("t"), "id"},
      {"save_active_theme", R"("themeId":)" + nul("theme-dark"), "themeId"},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));

  for (const auto &c : cases) {
    SCOPED_TRACE(c.command + " {" + c.args + "}");
    // Both are taken anew for each case, so a change is blamed on the command that made it.
    const auto stored = snapshot(data);
    const auto requests = server.requests().size();
    auto a = bench.call(c.command, "{" + c.args + "}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "invalid args `" + c.key + "` for command `" + c.command +
                          "`: the text holds a NUL character");
    // Whatever had been started has ended (and recorded itself) by now.
    EXPECT_TRUE(children_gone());
    // This is checked only after the children are gone, since a shell still running could create
    // the marker after the look.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(fs::is_empty(action_world().records));
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(snapshot(data), stored);
    // Cleaning up even though nothing should be there keeps one failing case from failing those
    // after it.
    fs::remove(marker);
    clear_records();
  }

  // A text that is only data keeps its NUL.
  const std::string workspace = R"({"id":"n","name":)" + nul("name") +
                                R"(,"widgets":[],"layout":{"type":"grid"},)"
                                R"("createdAt":"c","updatedAt":"u"})";
  ASSERT_EQ(bench.call("save_workspace", "{\"workspace\":" + workspace + "}").text, "null");
  // The search is for the quoted form with the "x" behind the NUL, so a name cut short would not
  // match.
  EXPECT_NE(bench.call("load_workspace", R"({"id":"n"})").text.find(nul("name")),
            std::string::npos);
}

} // namespace
