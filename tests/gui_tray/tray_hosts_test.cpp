// The tray icon with the desktop's real tray hosts, each started before and after the program:
// gtk-sni-tray-standalone (a StatusNotifierItem host with its own watcher) and trayer (an XEmbed
// system tray); and the item following a watcher that comes and goes.
#include <gtest/gtest.h>

#include "gui_app.h"
#include "support/status_notifier_watcher.h"
#include "tray_hosts.h"

#include <memory>

using namespace tsl;
using namespace tsl::testing;

namespace {

using namespace std::chrono_literals;

// Enough of the icon's light blue square to tell that a host draws it.
constexpr int shown_pixels = 20;

enum class Order { HostFirst, ProgramFirst };

std::string order_name(const ::testing::TestParamInfo<Order> &info) {
  return info.param == Order::HostFirst ? "HostFirst" : "ProgramFirst";
}

class StatusNotifierHost : public ::testing::TestWithParam<Order> {};

TEST_P(StatusNotifierHost, ShowsTheItemAndItsTwoClicksReachTheProgram) {
  new PrivateSessionBus; // left up, as the program's bus connection outlives the test's objects
  std::unique_ptr<HostProcess> host;
  if (GetParam() == Order::HostFirst)
    host = start_sni_host();
  GuiApp g({"tessaline", "--autostart"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  if (!host) {
    // Without a watcher the XEmbed icon stands in, though no tray embeds it here.
    EXPECT_TRUE(wait_until([] { return xembed_icon() != nullptr; }));
    host = start_sni_host();
  }
  const ScreenRect icon = sni_host_first_icon;
  EXPECT_TRUE(wait_until([&] { return icon_blue_pixels(icon) >= shown_pixels; }, 30s))
      << icon_blue_pixels(icon);
  EXPECT_EQ(xembed_icon(), nullptr) << "one icon at a time";

  // The host may draw the icon a moment before it listens for clicks on it; a left click only
  // brings main back, so it is given again until the host has passed one on.
  bool main_back = false;
  for (int i = 0; i < 10 && !main_back; ++i) {
    click_at(icon, 8, 16, 1);
    main_back = wait_until([&] { return g.mapped("main"); }, 2s);
  }
  EXPECT_TRUE(main_back);
  // The host never calls ContextMenu: its middle click toggles the quick-access window. The two
  // clicks lie apart, so that they are not one double click to the host.
  click_at(icon, 8, 16, 2);
  // The first time includes the page's load, which a busy machine can make slow.
  ASSERT_TRUE(wait_until([&] { return g.shown("tray-quick-access"); }, 60s))
      << g.page_state("tray-quick-access");
  g.round_trip("tray-quick-access"); // its page has presented it
  click_at(icon, 24, 16, 2);
  EXPECT_TRUE(wait_until([&] { return !g.mapped("tray-quick-access"); }));

  // With the host its watcher goes, and the XEmbed icon is back.
  host->stop();
  EXPECT_TRUE(wait_until([] { return xembed_icon() != nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(TrayHosts, StatusNotifierHost,
                         ::testing::Values(Order::HostFirst, Order::ProgramFirst), order_name);

class XEmbedTray : public ::testing::TestWithParam<Order> {};

TEST_P(XEmbedTray, EmbedsTheIconAndItsClicksReachTheProgram) {
  new PrivateSessionBus; // no watcher on it
  std::unique_ptr<HostProcess> tray;
  if (GetParam() == Order::HostFirst)
    tray = std::make_unique<HostProcess>(xembed_tray_argv());
  GuiApp g({"tessaline", "--autostart"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  if (!tray)
    tray = std::make_unique<HostProcess>(xembed_tray_argv());
  std::optional<ScreenRect> icon;
  ASSERT_TRUE(wait_until([&] {
    icon = embedded_xembed_icon();
    return icon && icon_blue_pixels(*icon) >= shown_pixels;
  }));

  click_at(*icon, 8, icon->height / 2, 3);
  // The first time includes the page's load, which a busy machine can make slow.
  ASSERT_TRUE(wait_until([&] { return g.shown("tray-quick-access"); }, 60s))
      << g.page_state("tray-quick-access");
  g.round_trip("tray-quick-access"); // its page has presented it
  click_at(*icon, 24, icon->height / 2, 3);
  EXPECT_TRUE(wait_until([&] { return !g.mapped("tray-quick-access"); }));
  click_at(*icon, 16, icon->height / 2, 1);
  EXPECT_TRUE(wait_until([&] { return g.mapped("main"); }));
}

INSTANTIATE_TEST_SUITE_P(TrayHosts, XEmbedTray,
                         ::testing::Values(Order::HostFirst, Order::ProgramFirst), order_name);

TEST(TrayHosts, TheItemFollowsAWatcherThatComesGoesAndComesBack) {
  auto *bus = new PrivateSessionBus; // left up, as above
  HostProcess tray(xembed_tray_argv());
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([] { return embedded_xembed_icon().has_value(); }));
  for (int round = 1; round <= 2; ++round) {
    auto watcher = std::make_unique<Watcher>(bus->address());
    ASSERT_TRUE(wait_until([&] { return watcher->registered().size() == 1; })) << round;
    EXPECT_TRUE(wait_until([] { return xembed_icon() == nullptr; })) << round;
    // The registered name is the item's, and it answers there.
    call_item(*watcher, watcher->registered()[0], "SecondaryActivate", 1000, 800);
    ASSERT_TRUE(wait_until([&] { return g.shown("tray-quick-access"); }, 60s))
        << round << ": " << g.page_state("tray-quick-access");
    g.round_trip("tray-quick-access");
    // A reopened window is shown at once and then presented anew by its page (loaded, sized,
    // shown): a toggle that lands before that ends is shown again by the page, so toggle until
    // the window stays hidden.
    bool hidden = false;
    for (int attempt = 0; attempt < 3 && !hidden; ++attempt) {
      if (g.mapped("tray-quick-access"))
        call_item(*watcher, watcher->registered()[0], "SecondaryActivate", 1000, 800);
      hidden = wait_until([&] { return !g.mapped("tray-quick-access"); }) &&
               !wait_until([&] { return g.mapped("tray-quick-access"); }, 3s);
    }
    EXPECT_TRUE(hidden) << round;

    watcher.reset();
    EXPECT_TRUE(wait_until([] { return embedded_xembed_icon().has_value(); })) << round;
  }
}

} // namespace
