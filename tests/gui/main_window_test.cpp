/*
 * Drives the main window through the commands its page can invoke and through real window and key
 * events, then checks the outcome in X, in GTK and in the page. The program runs in the test's
 * process, so GTK's list of toplevel windows shows its dialogs directly. Window changes and page
 * events arrive later than the call that causes them, so most checks poll, and a page listener has
 * to be registered before the event it should see.
 */
#include "gui/gui_support.h"
#include "gui/x_input.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;

namespace {

TEST(MainWindow, MinimizeToTrayAndBackFromThePage) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));

  auto hidden = invoke(*main, "minimize_to_tray");
  EXPECT_TRUE(hidden.ok);
  // Answers are JSON text: a command without a result gives "null", and a boolean gives "true" or
  // "false".
  EXPECT_EQ(hidden.value, "null");
  EXPECT_TRUE(poll([&] { return !x_geometry(*main).viewable; }));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(main->gtk_window()));
  EXPECT_EQ(invoke(*main, "plugin:window|is_visible").value, "false");

  for (const char *command : {"show_from_tray", "open_main_window"}) {
    SCOPED_TRACE(command);
    // On the first pass the window is already hidden, so hiding it again must succeed as well; on
    // the second pass it hides the window that show_from_tray brought back.
    ASSERT_TRUE(invoke(*main, "minimize_to_tray").ok);
    ASSERT_TRUE(poll([&] { return !x_geometry(*main).viewable; }));
    EXPECT_EQ(invoke(*main, command).value, "null");
    EXPECT_TRUE(poll([&] {
      auto g = x_geometry(*main);
      // Being visible is not enough: the taskbar hint set by hiding must be gone and the window
      // must have the focus.
      return g.viewable && !g.has_state("_NET_WM_STATE_SKIP_TASKBAR") && is_active(*main);
    }));
  }
}

TEST(MainWindow, CloseRequestGoesToTheListeningPageAndTheWindowStays) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
  // Awaiting listen makes sure the listener is in place before the close is requested. The
  // listener itself hides the window, so the hiding checked below comes from the page's handling.
  ASSERT_TRUE(run_js(*main, R"(
    window.__closes = 0;
    await window.__TESSALINE__.listen("window:close-requested", () => {
      window.__closes++;
      window.__TESSALINE__.invoke("minimize_to_tray");
    });
    return true;)"));
  x_request_close(*main);
  EXPECT_TRUE(poll([&] { return run_js(*main, "return window.__closes;") == "1"; }));
  EXPECT_TRUE(poll([&] { return !x_geometry(*main).viewable; }));
  EXPECT_NE(app->desktop_window("main"), nullptr);
  // No exit code is set, so the close request did not end the program.
  EXPECT_FALSE(app->exit_code());
}

TEST(MainWindow, QuitAppAnswersAndEndsWithCodeZero) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  auto r = invoke(*main, "quit_app");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, "null");
  // Read without polling: the code must be set by the time the command has answered. An unset code
  // would not equal 0.
  EXPECT_EQ(app->exit_code(), 0);
}

TEST(MainWindow, SelectFileCancelledAnswersNoFileSelected) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  // The invoke is not awaited, since it stays pending as long as the dialog is open and would hold
  // up the script. Its outcome is left in window.__picked, which stays null until then.
  ASSERT_TRUE(run_js(*main, R"(
    window.__picked = null;
    window.__TESSALINE__.invoke("select_file").then(
      (v) => { window.__picked = { ok: true, v }; },
      (e) => { window.__picked = { ok: false, v: e }; });
    return true;)"));
  GtkWindow *dialog = nullptr;
  ASSERT_TRUE(poll([&] {
    GList *all = gtk_window_list_toplevels();
    for (GList *l = all; l; l = l->next) {
      auto *w = GTK_WINDOW(l->data);
      const char *title = gtk_window_get_title(w);
      if (title && std::string(title) == "Select File" && gtk_widget_get_mapped(GTK_WIDGET(w)))
        dialog = w;
    }
    // Frees only the list, not the windows in it, so the dialog found stays usable.
    g_list_free(all);
    return dialog != nullptr;
  }));
  EXPECT_EQ(gtk_window_get_transient_for(dialog), nullptr);
  // The windows stay usable while the dialog is open.
  EXPECT_TRUE(invoke(*main, "greet", R"({"name": "x"})").ok);
  gtk_window_present(dialog);
  // The key goes to whichever window has the focus, so Escape must wait until the dialog holds it.
  ASSERT_TRUE(poll([&] { return gtk_window_has_toplevel_focus(dialog); }));
  x_key("Escape");
  ASSERT_TRUE(poll([&] { return run_js(*main, "return window.__picked;") != "null"; }));
  // Cancelling rejects the promise, hence ok is false and the text is the error.
  EXPECT_EQ(run_js(*main, "return window.__picked;"), R"({"ok":false,"v":"No file selected"})");
}

TEST(MainWindow, EndingWithTheFileDialogOpenAnswersAndDoesNotHang) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(
      run_js(*main, "window.__TESSALINE__.invoke('select_file').catch(() => {}); return true;"));
  ASSERT_TRUE(poll([&] {
    bool open = false;
    GList *all = gtk_window_list_toplevels();
    for (GList *l = all; l; l = l->next) {
      const char *title = gtk_window_get_title(GTK_WINDOW(l->data));
      open = open || (title && std::string(title) == "Select File");
    }
    g_list_free(all);
    return open;
  }));
  // The limit catches an end that is merely slow; a real hang would never get past the reset.
  auto ended = std::chrono::steady_clock::now();
  app.reset(); // would wait forever for the dialog's task
  EXPECT_LT(std::chrono::steady_clock::now() - ended, 10s);
}

TEST(MainWindow, FocusChangesReachTheListeningPage) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  // The main window must already be active, so that opening the second window makes it lose the
  // focus.
  ASSERT_TRUE(poll([&] { return is_active(*main); }));
  ASSERT_TRUE(run_js(*main, R"(
    window.__focus = [];
    await window.__TESSALINE__.listen("window:focus-changed", (f) => window.__focus.push(f));
    return true;)"));
  WindowSpec spec;
  spec.label = "tray-quick-access";
  // A page that does not present itself, so only the test moves the focus.
  spec.page = "index.html";
  spec.title = "Quick Access";
  ASSERT_TRUE(app->create_window(spec));
  auto *quick = app->desktop_window("tray-quick-access");
  ASSERT_TRUE(poll([&] { return is_active(*quick); }));
  // The loss must be recorded before the focus is moved back. Looking anywhere in the list allows
  // for further events in between.
  ASSERT_TRUE(
      poll([&] { return run_js(*main, "return window.__focus.includes(false);") == "true"; }));
  // The main window was never hidden here; the command serves only to bring the focus back to it.
  ASSERT_TRUE(invoke(*main, "show_from_tray").ok);
  EXPECT_TRUE(poll([&] {
    // The newest entry counts, as in [false, true]; an earlier true would not show that the focus
    // returned.
    return run_js(*main, "return window.__focus[window.__focus.length - 1];") == "true";
  }));
}

} // namespace
