/*
 * Runs the real application in a private home and calls native commands from its web view pages,
 * checking the exact answer or refusal text that comes back. A call travels from a page's script
 * to the native message handler, where it can be refused for its key, its page, its window's label
 * or its arguments. Each test builds its own Shell and waits for the main page before the first
 * call. Other tests cover navigation and events that cross from page to page and from a native
 * thread.
 */
#include "gui/gui_support.h"

#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tsl;
using namespace tsl::gui;

namespace {

// Member order matters: the private home exists before the application starts, and the window is
// looked up last. Destruction runs in reverse, so the application goes before its home. The window
// pointer is borrowed, not owned.
struct Shell {
  PrivateHome home;
  std::unique_ptr<desktop::Application> app = start_app();
  desktop::DesktopWindow *main = app->desktop_window("main");

  // Returns only after waiting for the page, so callers can run scripts at once. The label matters
  // beyond lookup, because service permissions are decided by it.
  desktop::DesktopWindow &open(const std::string &label, const std::string &page) {
    WindowSpec spec;
    spec.label = label;
    spec.page = page;
    spec.title = "Quick Access";
    spec.width = 300;
    spec.height = 200;
    auto w = app->create_window(spec);
    EXPECT_TRUE(w) << (w ? "" : w.error());
    auto *window = app->desktop_window(label);
    EXPECT_TRUE(wait_for_page(*window));
    return *window;
  }
};

TEST(Bridge, CommandsAnswerWithJsonAndRejectWithTheirText) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  auto greet = invoke(*s.main, "greet", R"({"name": "Ada"})");
  EXPECT_TRUE(greet.ok);
  // A successful value is JSON text, so a string keeps its quotes; the rejections below are bare
  // text.
  EXPECT_EQ(greet.value, R"("Hello, Ada! You've been greeted from C++!")");
  auto bad = invoke(*s.main, "greet", R"({"name": 5})");
  EXPECT_FALSE(bad.ok);
  // rfind with position 0 is a prefix test: the detail after the colon is left open and printed on
  // failure.
  EXPECT_EQ(bad.value.rfind("invalid args `name` for command `greet`: ", 0), 0u) << bad.value;
  auto missing = invoke(*s.main, "no_such_command");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "Command no_such_command not found");
  auto unknown_service = invoke(*s.main, "plugin:tray|new");
  EXPECT_EQ(unknown_service.value, "Command plugin:tray|new not found");
}

TEST(Bridge, StorageCommandsAnswerThePage) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  auto prefs = invoke(*s.main, "load_preferences");
  ASSERT_TRUE(prefs.ok) << prefs.value;
  auto parsed = json::parse(prefs.value, json::Mode::Arguments);
  ASSERT_TRUE(parsed);
  ASSERT_NE(parsed->find("firstLaunch"), nullptr);
  ASSERT_NE(parsed->find("anchor"), nullptr);
  EXPECT_TRUE(parsed->find("anchor")->find("show")->as_bool());
}

TEST(Bridge, CallsWithoutTheKeyOrFromForeignPagesRunNothing) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  // A call with a made-up key, straight to the message handler.
  auto wrong_key = run_js(*s.main, R"(
    try {
      return await window.webkit.messageHandlers.tessaline.postMessage(
        JSON.stringify({ cmd: "quit_app", key: "0000000000aaaaaaaaaa", args: {} }));
    } catch (e) { return "threw " + e; })");
  ASSERT_TRUE(wrong_key);
  // A rejected promise would read "threw ..." here, so equality also shows that the handler
  // replied instead of rejecting.
  EXPECT_EQ(*wrong_key, "\"0call refused: invalid invoke key\"");

  // A page that is not ours, even holding the right key: the navigation guard is taken away so
  // a foreign page can load at all.
  auto &other = *s.main;
  // The match is on the signal and on null user data, so only decide-policy handlers connected
  // with null data are removed.
  g_signal_handlers_disconnect_matched(
      other.web_view(), GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
      g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr, nullptr);
  // The last argument is the base URI the view reports for this inline HTML; no server has to
  // answer there.
  webkit_web_view_load_html(other.web_view(), "<p>elsewhere</p>", "http://127.0.0.1/");
  ASSERT_TRUE(poll([&] {
    return !webkit_web_view_is_loading(other.web_view()) &&
           std::string(webkit_web_view_get_uri(other.web_view())) == "http://127.0.0.1/";
  }));
  // The page-side bridge object is missing here, so the next call posts to the raw handler
  // directly.
  EXPECT_EQ(run_js(other, "return typeof window.__TESSALINE__;"), "\"undefined\"");
  auto foreign = run_js(
      other, "return await window.webkit.messageHandlers.tessaline.postMessage(JSON.stringify({ "
             "cmd: 'quit_app', key: " +
                 json::quote(s.app->invoke_key()) + ", args: {} }));");
  ASSERT_TRUE(foreign);
  // The key is valid this time, so the refusal rests on the page alone.
  EXPECT_EQ(*foreign, "\"0call refused: the page is not one of ours\"");
  // That something did not happen cannot be polled for, hence a fixed wait before checking that
  // neither quit_app call set an exit code.
  settle(200ms);
  EXPECT_FALSE(s.app->exit_code());
}

TEST(Bridge, NavigationOffOurSchemeIsRefused) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  run_js(*s.main, "window.location.href = 'http://127.0.0.1:9/'; return true;");
  // The script returns before the navigation is decided, so an immediate check would pass even if
  // the page were about to leave.
  settle(500ms);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(s.main->web_view())),
            "tessaline://localhost/index.html");
}

TEST(Bridge, ServicesFollowThePermissionSetOfTheCallersLabel) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  auto &quick = s.open("tray-quick-access", "tray.html");
  // The anchor bar's window is made at start-up.
  auto &anchor = *s.app->desktop_window("anchor");
  ASSERT_TRUE(wait_for_page(anchor));
  struct Case {
    desktop::DesktopWindow *window;
    const char *service;
    const char *args;
    bool allowed;
  };
  // Neither label's rights contain the other's: main may read the window-state filename but not
  // hide a window, while quick access may query and focus its window but not use autostart.
  // Allowed rows need arguments the service accepts, since they must succeed.
  const std::vector<Case> cases = {
      {s.main, "plugin:app|version", "{}", true},
      {&quick, "plugin:app|version", "{}", true},
      {&anchor, "plugin:app|version", "{}", false},
      {&anchor, "plugin:event|listen", R"({"event": "x", "handler": 1})", false},
      {&anchor, "plugin:event|emit", R"({"event": "x"})", false},
      {&quick, "plugin:window|is_visible", "{}", true},
      {&quick, "plugin:window|set_focus", "{}", true},
      {s.main, "plugin:window|hide", "{}", false},
      {s.main, "plugin:window|show", "{}", false},
      {&quick, "plugin:autostart|is_enabled", "{}", false},
      {&quick, "plugin:opener|open_url", R"({"url": "https://127.0.0.1/"})", false},
      {&quick, "plugin:window-state|filename", "{}", false},
      {s.main, "plugin:window-state|filename", "{}", true},
      {s.main, "plugin:autostart|is_enabled", "{}", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.window->label() + " " + c.service);
    auto r = invoke(*c.window, c.service, c.args);
    EXPECT_EQ(r.ok, c.allowed) << r.value;
    if (!c.allowed) {
      EXPECT_EQ(r.value,
                std::string(c.service) + " not allowed on window \"" + c.window->label() + "\"");
    }
  }
  EXPECT_EQ(invoke(*s.main, "plugin:app|version").value, "\"1.5.0\"");
  EXPECT_EQ(invoke(*s.main, "plugin:window-state|filename").value, "\".window-state.json\"");
  // The program's own commands are open to every window.
  EXPECT_TRUE(invoke(anchor, "greet", R"({"name": "anchor"})").ok);
  // Hiding itself is the quick-access page's own right; another window it may not touch.
  auto other = invoke(quick, "plugin:window|is_visible", R"({"label": "main"})");
  // The same service succeeded for this window in the table, so only the foreign label causes this
  // refusal.
  EXPECT_EQ(other.value, "a window may act only on itself: \"main\"");
  ASSERT_TRUE(invoke(quick, "plugin:window|hide", R"({"label": "tray-quick-access"})").ok);
  EXPECT_TRUE(poll([&] { return !x_geometry(quick).viewable; }));
}

TEST(Bridge, OpenerScopeRefusesOtherSchemes) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  for (const char *url :
       {"ftp://127.0.0.1/file", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)"}) {
    // The URLs hold no quotes or backslashes, so they can be joined into the JSON unescaped.
    auto r = invoke(*s.main, "plugin:opener|open_url", std::string(R"({"url": ")") + url + "\"}");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, std::string("Not allowed to open url ") + url);
  }
}

TEST(Bridge, EventsReachListeningPagesAndStopAfterUnlisten) {
  Shell s;
  ASSERT_TRUE(wait_for_page(*s.main));
  auto &quick = s.open("tray-quick-access", "tray.html");
  // Both values are kept on window because later scripts need them. Awaiting listen completes the
  // registration before anything is emitted.
  ASSERT_TRUE(run_js(quick, R"(
    window.__got = [];
    window.__stop = await window.__TESSALINE__.listen("workspace-updated", (p) => window.__got.push(p));
    return true;)"));
  // From a page to every page.
  ASSERT_TRUE(run_js(
      *s.main,
      R"(await window.__TESSALINE__.emit("workspace-updated", {"b": 1, "a": [2, "x"]}); return true;)"));
  ASSERT_TRUE(poll([&] { return run_js(quick, "return window.__got.length;") == "1"; }));
  // The payload arrives with its member order intact, b before a.
  EXPECT_EQ(run_js(quick, "return window.__got;"), R"([{"b":1,"a":[2,"x"]}])");
  // From the native side, any thread.
  std::thread([&] { (void)s.app->emit("workspace-updated", "null"); }).join();
  ASSERT_TRUE(poll([&] { return run_js(quick, "return window.__got.length;") == "2"; }));
  EXPECT_FALSE(s.app->emit("bad name!", "null"));
  ASSERT_TRUE(run_js(quick, "await window.__stop(); return true;"));
  (void)s.app->emit("workspace-updated", "3");
  // If the listener were still registered, the payload 3 would raise the count from 2 to 3 during
  // this wait.
  settle(300ms);
  EXPECT_EQ(run_js(quick, "return window.__got.length;"), "2");
}

} // namespace
