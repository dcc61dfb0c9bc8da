/*
 * Runs the window commands through the real dispatcher and command table against a fake
 * application that records what is done to each window. A test adds windows to the fake, sends a
 * command under a caller's label, waits for the reply, then compares the reply's text and the
 * recorded operations. The remaining tests call the window lookup and window creation directly,
 * without the dispatcher.
 */
#include "commands/dispatcher.h"
#include "main_window/window_lookup.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "json/reader.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::commands;
using tsl::testing::CapturedReply;
using tsl::testing::FakeApp;

namespace {

// The dispatcher is built from app and pool, so both have to be declared before it: members are
// built in this order and destroyed in reverse.
struct Fixture {
  FakeApp app{"/nonexistent"};
  TaskPool pool{1, 4};
  Dispatcher dispatcher{app, pool, program::command_table()};

  // Sends a command with empty arguments as if the window `label` had called it, and returns once
  // the answer is in, so callers can inspect the windows right away. The checks are EXPECT because
  // gtest's ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<CapturedReply> call(const std::string &name, const std::string &label = "main") {
    auto reply = std::make_shared<CapturedReply>();
    Call call{name, *json::parse("{}", json::Mode::Arguments), label,
              std::make_shared<Answer>(reply)};
    EXPECT_TRUE(dispatcher.invoke_handler(call)) << name;
    EXPECT_TRUE(reply->wait()) << name;
    return reply;
  }
};

using Ops = std::vector<std::string>;

TEST(MainWindowCommands, StepsInOrderAndStopAtTheFirstFailure) {
  struct Case {
    std::string command;
    std::string caller;
    std::string target; // the window acted on
    // The step that is made to fail, or none for a run that goes through.
    std::optional<std::string> fail_at;
    // The steps completed before the failure; the failing one is not among them. With "hide"
    // failing, minimize_to_tray leaves {"skip_taskbar"}: nothing is rolled back.
    Ops done;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"minimize_to_tray", "main", "main", {}, {"skip_taskbar", "hide"}, true},
      {"minimize_to_tray",
       "tray-quick-access",
       "tray-quick-access",
       {},
       {"skip_taskbar", "hide"},
       true},
      {"minimize_to_tray", "main", "main", "skip_taskbar", {}, false},
      {"minimize_to_tray", "main", "main", "hide", {"skip_taskbar"}, false},
      {"show_from_tray", "main", "main", {}, {"join_taskbar", "show", "focus"}, true},
      {"open_main_window",
       "tray-quick-access",
       "main",
       {},
       {"join_taskbar", "show", "focus"},
       true},
      {"open_main_window", "main", "main", "show", {"join_taskbar"}, false},
      {"show_from_tray", "main", "main", "focus", {"join_taskbar", "show"}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command + " from " + c.caller + " failing at " + c.fail_at.value_or("-"));
    Fixture f;
    f.app.add_window("main");
    f.app.add_window("tray-quick-access");
    // The window must have been added by now, as the entry is dereferenced at once.
    f.app.windows[c.target]->fail_at = c.fail_at;
    auto reply = f.call(c.command, c.caller);
    EXPECT_EQ(reply->ok(), c.ok);
    // The failure's own message is the reply. fail_at is read only when ok is false, so each
    // failing case has to name a step.
    EXPECT_EQ(reply->text(), c.ok ? "null" : *c.fail_at + " failed");
    EXPECT_EQ(f.app.windows[c.target]->operations, c.done);
    for (auto &[label, window] : f.app.windows)
      if (label != c.target) {
        // The caller counts among these when it is not the target: open_main_window from the
        // quick-access window must leave that window alone.
        EXPECT_TRUE(window->operations.empty()) << label;
      }
  }
}

// Hiding the main window is allowed only while something remains on screen to bring it back: the
// tray icon or a visible anchor bar. Otherwise it is minimized, so that its taskbar entry stays.
TEST(MainWindowCommands, WithNoTrayIconAndNoAnchorBarTheMainWindowGoesToTheTaskbar) {
  // Hidden is a bar whose window exists but is not visible, None is no such window; both must lead
  // to the same result, so looking the window up is not enough.
  enum class Anchor { Shown, Hidden, None };
  struct Case {
    bool tray_shown;
    Anchor anchor;
    std::string caller;
    Ops done;
  };
  const Ops to_tray = {"skip_taskbar", "hide"};
  const std::vector<Case> cases = {
      {true, Anchor::None, "main", to_tray},
      {false, Anchor::Shown, "main", to_tray},
      {false, Anchor::Hidden, "main", {"minimize"}},
      {false, Anchor::None, "main", {"minimize"}},
      // A quick-access window always just hides.
      {false, Anchor::None, "tray-quick-access", to_tray},
  };
  for (const auto &c : cases) {
    // The anchor shows as its number in the trace: 0 for Shown, 1 for Hidden, 2 for None.
    SCOPED_TRACE(c.caller + (c.tray_shown ? " with tray" : " without tray") + " anchor " +
                 std::to_string(int(c.anchor)));
    Fixture f;
    f.app.tray_shown = c.tray_shown;
    f.app.add_window("main").visible = true;
    f.app.add_window("tray-quick-access").visible = true;
    if (c.anchor != Anchor::None)
      f.app.add_window("anchor").visible = c.anchor == Anchor::Shown;
    auto reply = f.call("minimize_to_tray", c.caller);
    EXPECT_TRUE(reply->ok()) << reply->text();
    EXPECT_EQ(f.app.windows[c.caller]->operations, c.done);
  }
}

// A missing main window counts as success with a null answer, and the calling window is not shown
// in its place.
TEST(MainWindowCommands, WithoutAMainWindowBringingBackDoesNothing) {
  Fixture f;
  f.app.add_window("tray-quick-access");
  for (auto name : {"show_from_tray", "open_main_window"}) {
    auto reply = f.call(name, "tray-quick-access");
    EXPECT_TRUE(reply->ok());
    EXPECT_EQ(reply->text(), "null");
  }
  EXPECT_TRUE(f.app.windows["tray-quick-access"]->operations.empty());
}

// The fake keeps the exit code instead of ending the process, which lets the test see that the
// command was answered too. The main window is neither hidden nor minimized on the way.
TEST(MainWindowCommands, QuitAnswersAndAsksForExitCodeZero) {
  Fixture f;
  f.app.add_window("main");
  auto reply = f.call("quit_app");
  EXPECT_TRUE(reply->ok());
  EXPECT_EQ(reply->text(), "null");
  EXPECT_EQ(f.app.exit_code, 0);
  EXPECT_TRUE(f.app.windows["main"]->operations.empty());
}

TEST(WindowLookup, OuterPositionByLabel) {
  FakeApp app("/nonexistent");
  auto &w = app.add_window("anchor");
  // A negative coordinate is a real position, left of the origin, and must not be taken for a
  // failure.
  w.position = {-20, 1040};
  auto p = main_window::window_outer_position(app, "anchor");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (Point{-20, 1040}));
  EXPECT_EQ(main_window::get_webview_window_by_label(app, "anchor"), &w);
  // Labels are matched with their case.
  EXPECT_EQ(main_window::get_webview_window_by_label(app, "Anchor"), nullptr);

  auto missing = main_window::window_outer_position(app, "tray-quick-access");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Window 'tray-quick-access' not found");

  // From here the window exists but its position cannot be read; that error is passed on word for
  // word, apart from the "not found" one.
  w.failure = "the X server went away";
  auto failed = main_window::window_outer_position(app, "anchor");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the X server went away");
}

TEST(FilePicker, AnswersThePathOrNoFileSelected) {
  Fixture f;
  // No file has been chosen on the fake yet, which stands for a cancelled dialog: the command
  // fails instead of answering an empty path.
  auto cancelled = f.call("select_file");
  EXPECT_FALSE(cancelled->ok());
  EXPECT_EQ(cancelled->text(), "No file selected");

  f.app.chosen_file = "/home/user/Tools/app \"x\".sh";
  auto chosen = f.call("select_file");
  EXPECT_TRUE(chosen->ok());
  // A successful answer is JSON text, hence the quotes around the path and the escaped ones within
  // it.
  EXPECT_EQ(chosen->text(), R"("/home/user/Tools/app \"x\".sh")");
  // Two titles show that the cancelled call opened its dialog as well.
  EXPECT_EQ(f.app.dialog_titles, (std::vector<std::string>{"Select File", "Select File"}));
}

TEST(WindowLabels, NewLabelsAreCheckedByTheRealRule) {
  FakeApp app("/nonexistent");
  WindowSpec spec;
  spec.label = "anchor";
  ASSERT_TRUE(app.create_window(spec));
  // Only the first creation with this label may succeed, since windows are looked up by label.
  auto again = app.create_window(spec);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "a window with label `anchor` already exists");
  spec.label = "bad label";
  EXPECT_FALSE(app.create_window(spec));
}

} // namespace
