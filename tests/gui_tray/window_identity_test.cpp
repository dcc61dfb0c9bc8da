// The program's one desktop identity on every window, as the X server has it: the program name
// and window class that desktops match with Tessaline.desktop, and the default window icon.
#include <gtest/gtest.h>

#include "gui_app.h"
#include "quick_access/quick_access.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace tsl;
using tsl::testing::GuiApp;
using tsl::testing::wait_until;

namespace {

// _NET_WM_ICON: width, height, then one ARGB value a pixel, row after row.
std::vector<unsigned long> net_wm_icon(::Window id) {
  std::vector<unsigned long> out;
  Atom type;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(GuiApp::x(), id, XInternAtom(GuiApp::x(), "_NET_WM_ICON", False), 0,
                         1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Xlib hands 32-bit items as longs, sign-extended.
    auto *values = reinterpret_cast<long *>(data);
    for (unsigned long i = 0; i < count; ++i)
      out.push_back(static_cast<unsigned long>(values[i]) & 0xffffffffUL);
    XFree(data);
  }
  return out;
}

std::vector<unsigned long> built_in_icon(const desktop::Application &app) {
  std::vector<unsigned long> out = {32, 32};
  const auto &rgba = app.config().window_icon;
  for (size_t i = 0; i < rgba.size(); i += 4)
    out.push_back((unsigned long)rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 |
                  rgba[i + 2]);
  return out;
}

TEST(WindowIdentity, EveryWindowHasTheProgramsNameClassAndDefaultIcon) {
  GuiApp g({"tessaline"});
  EXPECT_STREQ(g_get_prgname(), "tessaline");
  const auto icon = built_in_icon(*g.app);
  auto identity = [&](const char *label) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(wait_until([&] { return g.mapped(label); }));
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(GuiApp::x(), g.xid(label), &hint));
    EXPECT_STREQ(hint.res_name, "tessaline");
    EXPECT_STREQ(hint.res_class, "Tessaline");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_TRUE(net_wm_icon(g.xid(label)) == icon);
  };
  identity("main");
  identity("anchor");
  // Each quick-access window is looked at while it is open: it closes once the focus leaves it,
  // as it does when the other one opens.
  ASSERT_TRUE(quick_access::show_quick_access_window(*g.app, 1000, 800, false));
  identity("tray-quick-access");
  // The anchor's stays while the pointer rests on its bar, as the bar's page reports.
  ASSERT_TRUE(g.call("anchor_bar_hover", R"({"hovered":true})", "anchor")->ok());
  ASSERT_TRUE(g.call("show_quick_access_window_command", "{}", "anchor")->ok());
  identity("anchor-quick-access");
}

} // namespace
