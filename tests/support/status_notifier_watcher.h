// A StatusNotifierWatcher of the test's own on a private session bus, with its own connection
// and thread, as a desktop's tray host would have; and a way to call the item from a host thread
// while this thread's loop answers.
#pragma once

#include "tray/status_notifier_item.h"

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tsl::testing {

constexpr const char *watcher_xml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)";

// The bus lives as long as the object; DBUS_SESSION_BUS_ADDRESS points at it meanwhile.
class PrivateSessionBus {
public:
  PrivateSessionBus() {
    // The private bus drops DISPLAY from the environment; the windows still need it.
    const char *display = std::getenv("DISPLAY");
    std::string kept = display ? display : "";
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);
    if (display)
      setenv("DISPLAY", kept.c_str(), 1);
  }
  ~PrivateSessionBus() {
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
  }
  const char *address() { return g_test_dbus_get_bus_address(m_bus); }

private:
  GTestDBus *m_bus = nullptr;
};

class Watcher {
public:
  // The first `refusals` registrations are refused, as by a watcher whose object is not there yet.
  explicit Watcher(const std::string &address, int refusals = 0) : m_refusals(refusals) {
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
  int refused() {
    std::lock_guard lock(m_mutex);
    return m_refused;
  }
  // Called from a thread other than the item's, which keeps its loop running meanwhile.
  GVariant *call(const std::string &service, const char *iface, const char *method, GVariant *args,
                 GError **error) {
    return g_dbus_connection_call_sync(m_conn, service.c_str(), tray::status_notifier_item_path,
                                       iface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 30000,
                                       nullptr, error);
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
      if (self->m_refusals > 0) {
        --self->m_refusals;
        ++self->m_refused;
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownObject", "not there yet");
        return;
      }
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
    // Closed at once, so the item sees the watcher go when the object does.
    g_dbus_connection_close_sync(m_conn, nullptr, nullptr);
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
  int m_refusals = 0;
  int m_refused = 0;
};

// Runs `host` on a thread of its own while this thread's loop delivers the item's calls, until the
// host is done (its calls end by their own time-out at the latest).
template <class F> void as_host(F host) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    host();
    done = true;
  });
  while (!done) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.join();
}

} // namespace tsl::testing
