// Widgets doing their work in the real main page, driven by real clicks and keys: a single run of
// a command, a monitor against a local HTTP server (window shown and hidden in the tray), and a
// streamed bash session in an in-app terminal.
#include "gui/widget_runs_support.h"

#include "support/http_server.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace tsl;
using namespace tsl::gui;

namespace {

// How the theme draws a run of the terminal: red for stderr and a failed exit, the default
// foreground for the rest.
const std::string terminal_red = "rgb(205, 49, 49)";
const std::string terminal_default = "rgb(212, 212, 212)";

std::string widget_json(const std::string &id, const std::string &name,
                        const std::string &action_json, int x) {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "appearance": {"color": "#ffffff", "backgroundColor": "#334455", )"
         R"("width": 160, "height": 80}, "action": )" +
         action_json + R"(, "position": {"x": )" + std::to_string(x) + R"(, "y": 100}})";
}

std::string selector_of(const std::string &widget_id) {
  return ".widget[data-widget-id=\"" + widget_id + "\"]";
}

const std::string *member(const json::Value &v, const char *key) {
  const auto *m = v.find(key);
  return m && m->is_string() ? &m->as_string() : nullptr;
}

bool is_true(const json::Value &v, const char *key) {
  const auto *m = v.find(key);
  return m && m->is_bool() && m->as_bool();
}

// The terminal's rows, for failure messages.
std::string screen(desktop::DesktopWindow &window) {
  std::string all = "terminal rows:\n";
  for (const auto &row : terminal_rows(window))
    if (!row.text.empty())
      all += "|" + row.text + "|\n";
  return all;
}

class WidgetRuns : public ::testing::Test {
protected:
  PrivateHome home;
  std::unique_ptr<desktop::Application> app;
  desktop::DesktopWindow *main = nullptr;

  // Starts the program on the seeded workspace and waits until its widgets are drawn in run mode.
  void start(const std::string &widgets_json, const std::string &first_widget,
             bool anchor_bar = false) {
    seed_run_workspace(home, widgets_json, anchor_bar);
    app = start_app();
    main = app->desktop_window("main");
    ASSERT_TRUE(main && wait_for_page(*main));
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }));
    ASSERT_TRUE(poll(
        [&] {
          return run_js(*main, "const w = document.querySelector(" +
                                   json::quote(selector_of(first_widget)) +
                                   "); return !!w && w.classList.contains('usage-mode');") ==
                 "true";
        },
        30s));
  }
};

TEST_F(WidgetRuns, ACommandRunOnceShowsItsNoticeAndItsHistoryEntry) {
  StandInPath path({"bash"});
  path.add_script("greet", "#!/bin/sh\necho \"Hello, $1\"\n");
  start(widget_json("w-greet", "Greet",
                    R"({"type": "command", "shell": "bash", )"
                    R"("command": "greet World"})",
                    100),
        "w-greet");

  ASSERT_TRUE(click_on(*main, selector_of("w-greet")));
  ASSERT_TRUE(poll([&] {
    return text_of(*main, ".notification-success .notification-message") == "Hello, World\n";
  })) << text_of(*main, ".notification-container").value_or("<no notices>");
  EXPECT_EQ(text_of(*main, ".notification-success .notification-title"), "Greet");

  ASSERT_TRUE(click_on(*main, ".history-button"));
  ASSERT_TRUE(poll([&] { return text_of(*main, ".history-entry .entry-widget") == "Greet"; }));
  EXPECT_EQ(text_of(*main, ".history-entry .entry-workspace"), "(Runs)");
  EXPECT_EQ(text_of(*main, ".history-entry .entry-type"), "command");
  EXPECT_EQ(text_of(*main, ".history-entry .entry-result"), "Hello, World\n");
  EXPECT_EQ(run_js(*main, "return document.querySelectorAll('.history-entry.success').length;"),
            "1");
}

// The monitor's colours and failed checks, with the main window shown and hidden in the tray.
class MonitorRuns : public WidgetRuns, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorRuns, ColoursTheWidgetAndRecordsFailedChecks) {
  const bool hidden = GetParam();
  std::atomic<int> status{200};
  tsl::testing::HttpServer server([&](const tsl::testing::HttpRequestSeen &, int fd) {
    tsl::testing::HttpServer::respond(fd, status.load(), "{}");
  });
  StandInPath path({});
  start(widget_json("w-mon", "Health",
                    R"({"type": "monitor", "method": "GET", "interval": 1, "url": ")" +
                        server.url("/health") +
                        R"(", "validation": {"mode": "none", "okColor": "#00aa00", )"
                        R"("koColor": "#cc0000"}})",
                    100),
        "w-mon",
        // With the anchor bar as a way back, the window goes to the tray, not to the taskbar.
        hidden);
  const auto widget = selector_of("w-mon");
  auto colour = [&] { return style_of(*main, widget, "background-color"); };
  auto failed_checks = [&] {
    std::size_t n = 0;
    for (const auto &entry : stored_history(*main))
      if (!is_true(entry, "success") && member(entry, "widgetId") &&
          *member(entry, "widgetId") == "w-mon" && member(entry, "result") &&
          member(entry, "result")->starts_with("Status: 503"))
        ++n;
    return n;
  };

  ASSERT_TRUE(click_on(*main, widget));
  ASSERT_TRUE(poll([&] { return colour() == "rgb(0, 170, 0)"; })) << colour().value_or("<none>");
  EXPECT_TRUE(poll([&] { return server.requests().size() >= 2; })) << "checks go on";
  // Its glow pulses: the opacity moves along the pulse while the window is shown.
  std::set<std::string> glow;
  EXPECT_TRUE(poll([&] {
    if (auto opacity = run_js(*main, "return getComputedStyle(document.querySelector(" +
                                         json::quote(widget + " > .pulse-glow") + ")).opacity;"))
      glow.insert(*opacity);
    return glow.size() >= 3;
  })) << glow.size();

  if (hidden) {
    ASSERT_TRUE(invoke(*main, "minimize_to_tray").ok);
    ASSERT_TRUE(poll([&] {
      return !x_geometry(*main).viewable &&
             run_js(*main, "return document.visibilityState;") == "\"hidden\"";
    }));
  }
  const auto before = server.requests().size();
  status = 503;
  ASSERT_TRUE(poll([&] { return failed_checks() >= 3; }, 30s))
      << failed_checks() << " failed checks of " << stored_history(*main).size() << " entries, "
      << server.requests().size() << " requests";
  EXPECT_EQ(colour(), "rgb(204, 0, 0)");
  EXPECT_GE(server.requests().size(), before + 3);
  for (const auto &request : server.requests())
    EXPECT_EQ(request.target, "/health");

  if (hidden) {
    ASSERT_TRUE(invoke(*main, "show_from_tray").ok);
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }));
  }
  // The click stops the checks; the colour stays as the last one left it.
  ASSERT_TRUE(poll([&] {
    return run_js(*main, "return !document.querySelector(" + json::quote(widget) +
                             ").classList.contains('status-running');") == "true";
  }));
  ASSERT_TRUE(click_on(*main, widget));
  ASSERT_TRUE(poll([&] {
    return run_js(*main, "return !!document.querySelector('.notification-info') && "
                         "[...document.querySelectorAll('.notification-message')].some((m) => "
                         "m.textContent === 'Monitoring stopped');") == "true";
  }));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MonitorRuns, ::testing::Values(false, true),
                         [](const auto &info) {
                           return info.param ? std::string("HiddenInTheTray")
                                             : std::string("Shown");
                         });

TEST_F(WidgetRuns, AStreamedBashSessionTakesTypedLinesAndShowsBothStreamsAndItsEnd) {
  StandInPath path({"bash"});
  // The answer is no part of the command's text, so its row is not the shell's echo of it.
  start(widget_json("w-shell", "Shell",
                    R"json({"type": "command", "shell": "bash", "command": "echo $((6 * 7))"})json",
                    100),
        "w-shell");

  ASSERT_TRUE(click_on(*main, selector_of("w-shell") + " .terminal-button"));
  ASSERT_TRUE(poll([&] { return terminal_row_ending(*main, "42").has_value(); }, 30s))
      << screen(*main);
  ASSERT_TRUE(click_on(*main, ".terminal-window .terminal-container"));
  ASSERT_TRUE(poll([&] {
    return run_js(*main, "return document.activeElement?.classList.contains("
                         "'xterm-helper-textarea') === true;") == "true";
  }));

  // A slip mended with Backspace, and a letter put in place with the cursor keys.
  x_type("echo to-ot");
  x_key("BackSpace");
  x_type("ut; echo to-er >&2");
  for (int i = 0; i < 4; ++i)
    x_key("Left");
  x_type("r");
  x_key("Return");
  // The two streams are two pipes: the shell's prompt (on stderr) may come before either line.
  std::optional<TerminalRow> out, err;
  ASSERT_TRUE(poll([&] {
    out = terminal_row_ending(*main, "to-out");
    err = terminal_row_ending(*main, "to-err");
    return out && err;
  })) << screen(*main);
  EXPECT_EQ(colour_of_run_ending(*out, "to-out"), terminal_default) << screen(*main);
  EXPECT_EQ(colour_of_run_ending(*err, "to-err"), terminal_red) << screen(*main);

  // The page echoes the line it sends, and the shell does not echo it again.
  std::size_t echoes = 0;
  for (const auto &row : terminal_rows(*main))
    if (row.text.find("echo to-out; echo to-err >&2") != std::string::npos)
      ++echoes;
  EXPECT_EQ(echoes, 1u) << screen(*main);

  x_type("exit 3\n");
  std::optional<TerminalRow> end;
  ASSERT_TRUE(poll([&] {
    end = terminal_row_ending(*main, "[Process exited with code 3]");
    return end.has_value();
  })) << screen(*main);
  EXPECT_EQ(colour_of_run_ending(*end, "[Process exited with code 3]"), terminal_red);

  // The run's history entry takes the end of the session.
  ASSERT_TRUE(poll([&] {
    auto history = stored_history(*main);
    return !history.empty() && member(history[0], "result") &&
           member(history[0], "result")->ends_with("\n\nProcess exited with code 3 (failed)") &&
           !is_true(history[0], "success");
  }));
}

} // namespace
