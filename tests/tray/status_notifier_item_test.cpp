// The tray item on a private session bus, found and called by a watcher of the test's own.
#include "support/status_notifier_watcher.h"
#include "tray/status_notifier_item.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

using namespace tsl::tray;
using tsl::testing::as_host;
using tsl::testing::PrivateSessionBus;
using tsl::testing::Watcher;

namespace {

// GoogleTest builds a new fixture for each test, so no watcher or registration carries over from
// one test to the next. The bus is a member and so outlives the items and watchers that are locals
// of a test body.
class PrivateBus : public ::testing::Test {
protected:
  const char *address() { return m_bus.address(); }

private:
  PrivateSessionBus m_bus;
};

// Runs this thread's loop, where the item hears of the watcher, until `done` holds.
bool loop_until(const std::function<bool()> &done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The condition is looked at before the clock, so one that comes true in the last iteration
  // still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    // FALSE keeps the call from blocking: with nothing to dispatch it returns at once, and the
    // deadline above is looked at again. The 1 ms sleep keeps the loop from spinning.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(PrivateBus, TheItemWaitsForAWatcherAndRegistersWithEachOneThatComes) {
  std::vector<bool> news;
  auto item = StatusNotifierItem::create(
      TRAY_ICON_RGBA, [](const TrayClick &) {},
      [&](bool registered) { news.push_back(registered); });
  ASSERT_TRUE(item) << item.error();
  // With no watcher on the bus, creation still succeeds and the item's first report is false.
  ASSERT_TRUE(loop_until([&] { return news.size() == 1; }));
  EXPECT_FALSE(news[0]);
  EXPECT_FALSE((*item)->registered());

  for (int round = 1; round <= 2; ++round) {
    auto watcher = std::make_unique<Watcher>(address());
    // Each round adds two reports to the first false: round 1 brings number 2 (true) and number 3
    // (false), round 2 brings numbers 4 and 5. Equality, unlike >=, does not accept a count that
    // has run past the expected one.
    ASSERT_TRUE(loop_until([&] { return news.size() == size_t(2 * round); })) << round;
    EXPECT_TRUE(news.back()) << round;
    EXPECT_TRUE((*item)->registered());
    EXPECT_EQ(watcher->registered(), std::vector<std::string>{(*item)->bus_name()});
    // Taking the watcher away must bring a false report, while the item itself stays alive for the
    // next round.
    watcher.reset();
    ASSERT_TRUE(loop_until([&] { return news.size() == size_t(2 * round + 1); })) << round;
    EXPECT_FALSE(news.back()) << round;
    EXPECT_FALSE((*item)->registered());
  }
}

TEST_F(PrivateBus, ARefusedRegistrationIsAskedAgainWhileTheWatcherStays) {
  Watcher watcher(address(), 2);
  std::vector<bool> news;
  auto item = StatusNotifierItem::create(
      TRAY_ICON_RGBA, [](const TrayClick &) {},
      [&](bool registered) { news.push_back(registered); });
  ASSERT_TRUE(item) << item.error();
  ASSERT_TRUE(loop_until([&] { return (*item)->registered(); }));
  EXPECT_EQ(watcher.refused(), 2);
  // The watcher is there before the item, so the two false reports match its two refusals, and
  // true follows once it accepts.
  EXPECT_EQ(news, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(watcher.registered(), std::vector<std::string>{(*item)->bus_name()});
}

TEST_F(PrivateBus, RegisteredItemAnswersTheHostsClicksAndShowsItsPixmap) {
  Watcher watcher(address());
  std::vector<TrayClick> clicks;
  auto item = StatusNotifierItem::create(
      TRAY_ICON_RGBA, [&](const TrayClick &c) { clicks.push_back(c); }, [](bool) {});
  ASSERT_TRUE(item) << item.error();
  const std::string name = (*item)->bus_name();
  ASSERT_TRUE(loop_until([&] { return (*item)->registered(); }));
  ASSERT_EQ(watcher.registered(), std::vector<std::string>{name});

  GVariant *pixmap = nullptr;
  GError *menu_error = nullptr;
  as_host([&] {
    for (auto [method, x, y] : {std::tuple{"Activate", 10, 20},
                                {"ContextMenu", 1000, 1079},
                                {"SecondaryActivate", 1, 2},
                                {"Scroll", 0, 0}}) {
      // Scroll carries a distance and an orientation, the other three a position; the zeros in its
      // row are not used.
      GVariant *args = std::string(method) == "Scroll" ? g_variant_new("(is)", 3, "vertical")
                                                       : g_variant_new("(ii)", x, y);
      GError *error = nullptr;
      GVariant *r = watcher.call(name, "org.kde.StatusNotifierItem", method, args, &error);
      EXPECT_TRUE(r) << (error ? error->message : "");
      if (r)
        g_variant_unref(r);
      if (error)
        g_error_free(error);
    }
    // No error is collected here: a failed call shows as a null pixmap, which the assertion after
    // the host's part catches.
    pixmap =
        watcher.call(name, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"), nullptr);
    // This call is meant to fail. A value that comes back all the same is released, and the
    // missing error then fails the test.
    GVariant *menu =
        watcher.call(name, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), &menu_error);
    if (menu)
      g_variant_unref(menu);
  });

  // Four calls were answered but three clicks arrived: Scroll gets a reply without being passed on
  // as a click.
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[0].button, TrayClick::Button::Left);
  EXPECT_EQ(clicks[0].x, 10);
  EXPECT_EQ(clicks[0].y, 20);
  EXPECT_EQ(clicks[1].button, TrayClick::Button::Right);
  EXPECT_EQ(clicks[1].x, 1000);
  EXPECT_EQ(clicks[1].y, 1079);
  EXPECT_EQ(clicks[2].button, TrayClick::Button::Middle);

  EXPECT_TRUE(menu_error) << "the item has no menu object";
  if (menu_error)
    g_error_free(menu_error);
  ASSERT_TRUE(pixmap);
  GVariant *value = nullptr;
  // Properties.Get wraps its answer in a variant; unpacking "(v)" gives the array of pixmaps
  // inside, here with one size.
  g_variant_get(pixmap, "(v)", &value);
  ASSERT_EQ(g_variant_n_children(value), 1u);
  gint32 w = 0, h = 0;
  GVariant *bytes = nullptr;
  // "@ay" hands out the bytes as a GVariant of their own, so they can be read as one block. The
  // data pointer taken from it holds only until bytes is released, after the comparisons.
  g_variant_get_child(value, 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  gsize n = 0;
  auto *data = static_cast<const uint8_t *>(g_variant_get_fixed_array(bytes, &n, 1));
  ASSERT_EQ(n, 4096u);
  // Pixel (20, 20) starts at (20 * 32 + 20) * 4 = 2640. The item's byte 2640 must be the image's
  // alpha at 2643, and its byte 2641 the image's red at 2640.
  const size_t centre = (20 * 32 + 20) * 4;
  EXPECT_EQ(data[centre], TRAY_ICON_RGBA[centre + 3]); // alpha first
  EXPECT_EQ(data[centre + 1], TRAY_ICON_RGBA[centre]);
  g_variant_unref(bytes);
  g_variant_unref(value);
  g_variant_unref(pixmap);
}

} // namespace
