// The tray item on a private session bus, found and called by a watcher of the test's own that
// has its own connection and thread, as a desktop's tray host would.
#include "tray/status_notifier_item.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

using namespace tsl::tray;

namespace {

constexpr const char *watcher_xml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)";

class PrivateBus : public ::testing::Test {
protected:
  void SetUp() override {
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);
  }
  void TearDown() override {
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
  }
  const char *address() { return g_test_dbus_get_bus_address(m_bus); }

private:
  GTestDBus *m_bus = nullptr;
};

class Watcher {
public:
  explicit Watcher(const std::string &address) {
    m_thread = std::thread([this, address] { run(address); });
    std::unique_lock lock(m_mutex);
    m_ready_cv.wait(lock, [&] { return m_ready; });
  }
  ~Watcher() {
    g_main_loop_quit(m_loop);
    m_thread.join();
  }
  std::vector<std::string> registered() {
    std::lock_guard lock(m_mutex);
    return m_registered;
  }
  // Called from a thread other than the item's, which keeps its loop running meanwhile.
  GVariant *call(const std::string &service, const char *iface, const char *method, GVariant *args,
                 GError **error) {
    return g_dbus_connection_call_sync(m_conn, service.c_str(), status_notifier_item_path, iface,
                                       method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                       error);
  }

private:
  static void on_method(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                        const gchar *, GVariant *params, GDBusMethodInvocation *invocation,
                        gpointer data) {
    auto *self = static_cast<Watcher *>(data);
    const gchar *service = nullptr;
    g_variant_get(params, "(&s)", &service);
    {
      std::lock_guard lock(self->m_mutex);
      self->m_registered.push_back(service);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  void run(const std::string &address) {
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    m_loop = g_main_loop_new(context, FALSE);
    m_conn = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    g_dbus_connection_register_object(m_conn, "/StatusNotifierWatcher", node->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    GVariant *r = g_dbus_connection_call_sync(
        m_conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (r)
      g_variant_unref(r);
    {
      std::lock_guard lock(m_mutex);
      m_ready = true;
    }
    m_ready_cv.notify_all();
    g_main_loop_run(m_loop);
    g_dbus_node_info_unref(node);
    g_object_unref(m_conn);
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread m_thread;
  GMainLoop *m_loop = nullptr;
  GDBusConnection *m_conn = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_ready_cv;
  bool m_ready = false;
  std::vector<std::string> m_registered;
};

// Runs `host` on a thread of its own while this thread's loop delivers the item's calls.
template <class F> void as_host(F host) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    host();
    done = true;
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.join();
}

TEST_F(PrivateBus, WithoutAWatcherTheItemIsNotMade) {
  auto item = StatusNotifierItem::create(TRAY_ICON_RGBA, [](const TrayClick &) {});
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error(), "no StatusNotifierWatcher on the bus");
}

TEST_F(PrivateBus, RegisteredItemAnswersTheHostsClicksAndShowsItsPixmap) {
  Watcher watcher(address());
  std::vector<TrayClick> clicks;
  auto item =
      StatusNotifierItem::create(TRAY_ICON_RGBA, [&](const TrayClick &c) { clicks.push_back(c); });
  ASSERT_TRUE(item) << item.error();
  const std::string name = (*item)->bus_name();
  ASSERT_EQ(watcher.registered(), std::vector<std::string>{name});

  GVariant *pixmap = nullptr;
  GError *menu_error = nullptr;
  as_host([&] {
    for (auto [method, x, y] : {std::tuple{"Activate", 10, 20},
                                {"ContextMenu", 1000, 1079},
                                {"SecondaryActivate", 1, 2},
                                {"Scroll", 0, 0}}) {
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
    pixmap =
        watcher.call(name, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"), nullptr);
    GVariant *menu =
        watcher.call(name, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), &menu_error);
    if (menu)
      g_variant_unref(menu);
  });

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
  g_variant_get(pixmap, "(v)", &value);
  ASSERT_EQ(g_variant_n_children(value), 1u);
  gint32 w = 0, h = 0;
  GVariant *bytes = nullptr;
  g_variant_get_child(value, 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  gsize n = 0;
  auto *data = static_cast<const uint8_t *>(g_variant_get_fixed_array(bytes, &n, 1));
  ASSERT_EQ(n, 4096u);
  const size_t centre = (20 * 32 + 20) * 4;
  EXPECT_EQ(data[centre], TRAY_ICON_RGBA[centre + 3]); // alpha first
  EXPECT_EQ(data[centre + 1], TRAY_ICON_RGBA[centre]);
  g_variant_unref(bytes);
  g_variant_unref(value);
  g_variant_unref(pixmap);
}

} // namespace
