#include "desktop/input_order.h"

namespace tsl::desktop {

namespace {

// The page's answer: how many key events it has taken, once it has `wanted` of them or once no
// key has come for a while (keys an input method kept to itself never come).
constexpr const char *ask_script = "return await window.__TESSALINE_KEYS_TAKEN__(wanted);";

bool is_press(const GdkEvent *event) {
  return event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS ||
         event->type == GDK_3BUTTON_PRESS;
}

struct Asked {
  std::weak_ptr<InputOrder> order;
  uint64_t document;
};

} // namespace

std::shared_ptr<InputOrder> InputOrder::attach(WebKitWebView *view) {
  std::shared_ptr<InputOrder> order(new InputOrder(view));
  // Before the view's own handlers, which hand the event to the page.
  for (const char *signal : {"key-press-event", "key-release-event"})
    g_signal_connect(view, signal, G_CALLBACK(key_event), order.get());
  for (const char *signal : {"button-press-event", "button-release-event", "motion-notify-event"})
    g_signal_connect(view, signal, G_CALLBACK(pointer_event), order.get());
  return order;
}

InputOrder::~InputOrder() { detach(); }

void InputOrder::detach() {
  if (!m_view)
    return;
  g_signal_handlers_disconnect_by_data(m_view, this);
  for (GdkEvent *event : m_held)
    gdk_event_free(event);
  m_held.clear();
  m_view = nullptr;
}

void InputOrder::document_changed() {
  ++m_document;
  m_keys = m_counted = 0;
}

gboolean InputOrder::key_event(GtkWidget *, GdkEvent *event, gpointer self) {
  auto *order = static_cast<InputOrder *>(self);
  // A key typed after a held press belongs after it.
  if (!order->m_handing_on && !order->m_held.empty())
    return order->hold(event);
  ++order->m_keys;
  return FALSE;
}

gboolean InputOrder::pointer_event(GtkWidget *, GdkEvent *event, gpointer self) {
  auto *order = static_cast<InputOrder *>(self);
  if (order->m_handing_on)
    return FALSE;
  if (order->m_held.empty() && !(is_press(event) && order->m_keys > order->m_counted))
    return FALSE;
  order->hold(event);
  if (!order->m_asking)
    order->hand_on();
  return TRUE;
}

bool InputOrder::hold(GdkEvent *event) {
  m_held.push_back(gdk_event_copy(event));
  return TRUE;
}

void InputOrder::hand_on() {
  while (m_view && !m_held.empty()) {
    GdkEvent *event = m_held.front();
    if (is_press(event) && m_keys > m_counted) {
      ask_page();
      return;
    }
    m_held.pop_front();
    m_handing_on = true;
    gtk_widget_event(GTK_WIDGET(m_view), event);
    m_handing_on = false;
    gdk_event_free(event);
  }
}

void InputOrder::ask_page() {
  m_asking = true;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "wanted", g_variant_new_double(double(m_keys)));
  webkit_web_view_call_async_javascript_function(
      m_view, ask_script, -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, answered,
      new Asked{weak_from_this(), m_document});
}

void InputOrder::answered(GObject *view, GAsyncResult *result, gpointer data) {
  std::unique_ptr<Asked> asked(static_cast<Asked *>(data));
  JSCValue *value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  auto order = asked->order.lock();
  if (order) {
    order->m_asking = false;
    // The page's count is the truth from here on; a page that cannot answer holds nothing back.
    if (value && jsc_value_is_number(value) && asked->document == order->m_document)
      order->m_keys = uint64_t(jsc_value_to_double(value));
    order->m_counted = order->m_keys;
    order->hand_on();
  }
  if (value)
    g_object_unref(value);
}

} // namespace tsl::desktop
