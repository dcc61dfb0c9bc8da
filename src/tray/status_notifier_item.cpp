/*
 * Shows a tray icon by exporting an object on the session bus and registering it with the
 * StatusNotifier watcher. StatusNotifierItem::create exports the object, owns a bus name and then
 * watches for the watcher; from there on the main loop drives everything. Property reads and
 * clicks arrive at on_get_property and on_method, while a watcher's arrival leads to
 * send_registration and registration_answered, which retries after a refusal. The callbacks share
 * one State through a raw pointer, so its destructor has to end each of them before the memory
 * goes.
 */
#include "tray/status_notifier_item.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace tsl::tray {

namespace {

// The types here must match the values on_get_property builds, and a property added here needs a
// branch there.
constexpr const char *item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr const char *watcher_name = "org.kde.StatusNotifierWatcher";
constexpr guint first_retry_delay_ms = 100;
constexpr guint max_retry_delay_ms = 5000;

// Frees the error and returns its text, so the caller must not use the pointer again.
std::string take_error(GError *error, const char *fallback) {
  std::string text = error ? error->message : fallback;
  if (error)
    g_error_free(error);
  return text;
}

} // namespace

struct StatusNotifierItem::State {
  GDBusConnection *bus = nullptr;
  GDBusNodeInfo *node = nullptr;
  guint object_id = 0;
  // Set once the bus has granted the name, so a non-empty name is one the destructor has to
  // release.
  std::string name;
  TrayIconPixels argb{};
  ClickHandler on_click;
  WatcherHandler on_watcher;
  guint watch_id = 0;
  // Ends the registration calls still under way when the item goes.
  GCancellable *cancellable = g_cancellable_new();
  // Counts the watchers seen, so that an answer from one that has gone since counts for nothing.
  unsigned watcher_serial = 0;
  bool registered = false;
  // The next registration attempt after a refusal, in the creating thread's context.
  GMainContext *context = g_main_context_ref_thread_default();
  GSource *retry = nullptr;
  // The wait before the next retry, doubled after each refusal and set back when a watcher
  // appears.
  guint retry_delay_ms = 0;

  // Also cleans up after a create that failed half-way, which is why each part is tested before it
  // is released.
  ~State() {
    if (watch_id)
      g_bus_unwatch_name(watch_id);
    if (retry) {
      g_source_destroy(retry);
      g_source_unref(retry);
    }
    g_main_context_unref(context);
    // Cancelling does not call registration_answered at once: it still runs later from the loop,
    // finds the call cancelled and leaves the State alone.
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (object_id)
      g_dbus_connection_unregister_object(bus, object_id);
    // The session connection is shared within the process, so dropping the reference need not
    // close it; the object and the name have to be given back one by one while bus is still held.
    if (bus && !name.empty())
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "ReleaseName",
                                  g_variant_new("(s)", name.c_str()), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (node)
      g_dbus_node_info_unref(node);
    if (bus)
      g_object_unref(bus);
  }
};

namespace {

void on_method(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *method,
               GVariant *params, GDBusMethodInvocation *invocation, gpointer data) {
  auto *state = static_cast<StatusNotifierItem::State *>(data);
  // Answered before the click is handled, so the host does not wait for the handler. None of the
  // methods returns a value.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  TrayClick::Button button;
  if (g_strcmp0(method, "Activate") == 0)
    button = TrayClick::Button::Left;
  else if (g_strcmp0(method, "ContextMenu") == 0)
    button = TrayClick::Button::Right;
  else if (g_strcmp0(method, "SecondaryActivate") == 0)
    button = TrayClick::Button::Middle;
  else
    return; // scrolling means nothing to this icon
  gint32 x = 0, y = 0;
  // Reached by the three methods that take two integers; Scroll, with an integer and a string, has
  // returned above and would not fit this format.
  g_variant_get(params, "(ii)", &x, &y);
  if (state->on_click)
    state->on_click({button, x, y});
}

// Builds a list with one image of width, height and bytes. The builder takes over the floating
// bytes value, so nothing is freed here.
GVariant *icon_pixmap(const TrayIconPixels &argb) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  GVariant *bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  g_variant_builder_add(&list, "(ii@ay)", tray_icon_size, tray_icon_size, bytes);
  return g_variant_builder_end(&list);
}

GVariant *on_get_property(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                          const gchar *property, GError **error, gpointer data) {
  auto *state = static_cast<StatusNotifierItem::State *>(data);
  std::string p = property;
  if (p == "Category")
    return g_variant_new_string("ApplicationStatus");
  if (p == "Id")
    return g_variant_new_string("tessaline");
  if (p == "Status")
    return g_variant_new_string("Active");
  // Empty icon names leave IconPixmap as the one source of the picture.
  if (p == "Title" || p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName")
    return g_variant_new_string("");
  if (p == "WindowId")
    return g_variant_new_int32(0);
  // False tells the host that a left click should arrive as Activate instead of opening a menu.
  if (p == "ItemIsMenu")
    return g_variant_new_boolean(FALSE);
  if (p == "IconPixmap")
    return icon_pixmap(state->argb);
  // The empty image list needs its type written out, as it cannot be worked out from no elements.
  if (p == "ToolTip")
    return g_variant_new_parsed("('', @a(iiay) [], '', '')");
  // GDBus expects the error to be set whenever null is returned.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};

// The handler can hear the same value several times running, since each refused attempt reports
// false again.
void set_registered(StatusNotifierItem::State *state, bool registered) {
  state->registered = registered;
  if (state->on_watcher)
    state->on_watcher(registered);
}

// Destroying takes the timer off its context and the unref drops the reference held here; the null
// keeps later code from releasing it twice.
void cancel_retry(StatusNotifierItem::State *state) {
  if (state->retry) {
    g_source_destroy(state->retry);
    g_source_unref(state->retry);
    state->retry = nullptr;
  }
}

void send_registration(StatusNotifierItem::State *state);

// Travels with one call and keeps the watcher's number from the time of sending, to be compared
// when the answer comes.
struct Registration {
  StatusNotifierItem::State *state;
  unsigned watcher_serial;
};

void registration_answered(GObject *bus, GAsyncResult *result, gpointer data) {
  // Frees the Registration on every way out, cancelled calls included.
  std::unique_ptr<Registration> call(static_cast<Registration *>(data));
  GError *error = nullptr;
  GVariant *answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (answer)
    g_variant_unref(answer);
  // A cancelled call belongs to an item that is gone.
  bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error)
    g_error_free(error);
  auto *state = call->state;
  // The order matters: after a cancel the State may be gone, so its serial is read just for calls
  // that were not cancelled. Example: a call sent at serial 1 is dropped if the watcher has
  // vanished since, which made it 2.
  if (cancelled || call->watcher_serial != state->watcher_serial)
    return;
  set_registered(state, answer != nullptr);
  if (answer)
    return;
  // A watcher may own its name before its object is there (gtk-sni-tray's does): ask again,
  // less often each time, while the same watcher stays.
  state->retry = g_timeout_source_new(state->retry_delay_ms);
  // The waits run 100, 200, 400, 800, 1600, 3200 and then 5000 ms, where they stay.
  state->retry_delay_ms = std::min(state->retry_delay_ms * 2, max_retry_delay_ms);
  g_source_set_callback(
      state->retry,
      [](gpointer data) -> gboolean {
        auto *state = static_cast<StatusNotifierItem::State *>(data);
        // The context holds its own reference while the callback runs, so this one can go. The
        // field is cleared before sending, leaving room for the timer that the next refusal
        // creates.
        g_source_unref(state->retry);
        state->retry = nullptr;
        send_registration(state);
        return G_SOURCE_REMOVE;
      },
      state, nullptr);
  g_source_attach(state->retry, state->context);
}

void send_registration(StatusNotifierItem::State *state) {
  g_dbus_connection_call(state->bus, watcher_name, "/StatusNotifierWatcher", watcher_name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", state->name.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, state->cancellable,
                         registration_answered, new Registration{state, state->watcher_serial});
}

void watcher_appeared(GDBusConnection *, const gchar *, const gchar *, gpointer data) {
  auto *state = static_cast<StatusNotifierItem::State *>(data);
  // Raised before sending, so the new call carries the new number and answers to earlier calls no
  // longer match.
  ++state->watcher_serial;
  // Drops a retry left from before, so that a single chain of attempts runs, starting again from
  // the shortest wait.
  cancel_retry(state);
  state->retry_delay_ms = first_retry_delay_ms;
  send_registration(state);
}

// No retry is set up here: watcher_appeared starts again when the name gets an owner.
void watcher_vanished(GDBusConnection *, const gchar *, gpointer data) {
  auto *state = static_cast<StatusNotifierItem::State *>(data);
  ++state->watcher_serial;
  cancel_retry(state);
  set_registered(state, false);
}

} // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(const TrayIconPixels &rgba,
                                                                       ClickHandler on_click,
                                                                       WatcherHandler on_watcher) {
  // The callbacks get this address, which stays the same when the pointer is moved into the item
  // at the end. An early return destroys the State and with it whatever has been set up so far.
  auto state = std::make_unique<State>();
  state->argb = tray_icon_argb(rgba);
  state->on_click = std::move(on_click);
  state->on_watcher = std::move(on_watcher);
  GError *error = nullptr;
  state->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!state->bus)
    return fail("no session bus: " + take_error(error, "unknown error"));

  state->node = g_dbus_node_info_new_for_xml(item_xml, &error);
  // The XML is a constant of the program, so a failure is a programming error and ends it, unlike
  // the bus failures, which are returned.
  if (!state->node)
    fatal("tray item interface: " + take_error(error, "unreadable"));
  state->object_id = g_dbus_connection_register_object(state->bus, status_notifier_item_path,
                                                       state->node->interfaces[0], &vtable,
                                                       state.get(), nullptr, &error);
  if (!state->object_id)
    return fail(take_error(error, "cannot export the tray item"));

  // A name of the item's own, unique per process and item, as hosts expect.
  static std::atomic<int> serial{0};
  // With pid 4321 the first item gets "org.kde.StatusNotifierItem-4321-1" and the second ends in
  // "-2".
  std::string name =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  GVariant *owned = g_dbus_connection_call_sync(
      state->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!owned)
    return fail(take_error(error, "cannot own the tray item's name"));
  guint32 result = 0;
  g_variant_get(owned, "(u)", &result);
  g_variant_unref(owned);
  // The call can succeed without granting the name; 1 is the bus's reply for having become its
  // primary owner.
  if (result != 1)
    return fail("the tray item's name is taken: " + name);
  // Has to be set before the watch starts, because send_registration passes this name to the
  // watcher.
  state->name = name;

  // Whoever owns the watcher's name now or later gets the item; the first answer comes from the
  // loop, at once when nobody does.
  state->watch_id =
      g_bus_watch_name_on_connection(state->bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     watcher_appeared, watcher_vanished, state.get(), nullptr);
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(state)));
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<State> state) : m_state(std::move(state)) {}
StatusNotifierItem::~StatusNotifierItem() = default;
const std::string &StatusNotifierItem::bus_name() const { return m_state->name; }
bool StatusNotifierItem::registered() const { return m_state->registered; }

} // namespace tsl::tray
