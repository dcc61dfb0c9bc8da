#include <gtest/gtest.h>

#include "gui_app.h"
#include "support/status_notifier_watcher.h"
#include "tray_hosts.h"

using namespace tsl;
using tsl::testing::call_item;
using tsl::testing::GuiApp;
using tsl::testing::PrivateSessionBus;
using tsl::testing::ScreenRect;
using tsl::testing::wait_until;
using tsl::testing::Watcher;

namespace {

TEST(TrayGui, TheHostsClicksBringMainBackAndToggleTheQuickAccessWindow) {
  // Left up: the program's tray item keeps the bus connection for the rest of the process, and
  // the bus's own watchdog ends the daemon with the process.
  auto *bus = new PrivateSessionBus;
  Watcher watcher(bus->address());
  GuiApp g({"tessaline", "--autostart"});
  // The item registers from the loop, once it has seen the watcher.
  ASSERT_TRUE(wait_until([&] { return watcher.registered().size() == 1; }));
  const std::string item = watcher.registered()[0];
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  EXPECT_FALSE(g.mapped("main"));

  call_item(watcher, item, "Activate", 10, 10);
  EXPECT_TRUE(wait_until([&] { return g.mapped("main"); }));
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(g.window("main")->gtk_window()));

  // Created hidden at (700, 600); its page asks for the empty list's 295 pixels and shows it.
  const std::string quick = "tray-quick-access";
  const ScreenRect shown{700, 505, 300, 295};
  call_item(watcher, item, "ContextMenu", 1000, 800);
  EXPECT_TRUE(wait_until([&] { return g.shown(quick) && g.geometry(quick) == shown; }))
      << g.geometry(quick);
  g.round_trip(quick); // its last step, taking the focus, is done

  // Heights and clamps of the sizing call, under the point of the last right click.
  struct Case {
    int height;
    ScreenRect window;
  };
  for (const Case &c : {Case{120, {700, 600, 300, 200}}, Case{2000, {700, 0, 300, 864}},
                        Case{400, {700, 400, 300, 400}}}) {
    // The page sizes itself again when it gains the focus, which the window manager may give
    // after the showing: the call is made again until its size holds.
    EXPECT_TRUE(wait_until([&] {
      auto r = g.call("resize_quick_access_window",
                      R"({"fromAnchor":false,"height":)" + std::to_string(c.height) + "}", quick);
      return r->ok() &&
             wait_until([&] { return g.geometry(quick) == c.window; }, std::chrono::seconds(2));
    })) << c.height
        << ": " << g.geometry(quick);
  }

  // A right click hides it; the next one shows it again.
  call_item(watcher, item, "ContextMenu", 1000, 800);
  EXPECT_TRUE(wait_until([&] { return !g.mapped(quick); }));
  call_item(watcher, item, "ContextMenu", 1000, 800);
  EXPECT_TRUE(wait_until([&] { return g.shown(quick); }));
}

} // namespace
