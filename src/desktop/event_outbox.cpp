#include "desktop/event_outbox.h"

#include "json/writer.h"

namespace tsl::desktop {

namespace {

// The bridge script dispatches the events, between frames of the page when there are many, and
// answers once all are dispatched. A page without the bridge takes nothing.
constexpr std::string_view deliver_script =
    "return window.__TESSALINE_DELIVER__ ? window.__TESSALINE_DELIVER__(events) : null;";

struct InFlight {
  std::shared_ptr<EventOutbox> outbox;
  unsigned document;
  std::size_t bytes;
};

} // namespace

std::atomic<std::size_t> EventOutbox::s_waiting{0};

void EventOutbox::forget(std::size_t bytes) {
  m_bytes -= bytes;
  s_waiting.fetch_sub(bytes, std::memory_order_relaxed);
}

void EventOutbox::post(std::string_view event, std::string_view payload_json) {
  if (m_closed)
    return;
  std::string item = "[";
  json::append_quoted(item, event);
  item += ',';
  item += payload_json;
  item += ']';
  m_bytes += item.size();
  s_waiting.fetch_add(item.size(), std::memory_order_relaxed);
  m_pending.push_back(std::move(item));
  if (m_in_flight < most_in_flight)
    send();
}

void EventOutbox::clear() {
  forget(m_bytes);
  m_pending.clear();
  ++m_document;
  m_in_flight = 0;
}

void EventOutbox::close() {
  m_closed = true;
  forget(m_bytes);
  m_pending.clear();
  ++m_document;
}

void EventOutbox::send() {
  if (m_closed || m_pending.empty() || m_in_flight >= most_in_flight)
    return;
  std::string events = "[";
  std::size_t bytes = 0;
  while (!m_pending.empty() &&
         (events.size() == 1 || events.size() + m_pending.front().size() < batch_bytes)) {
    if (events.size() > 1)
      events += ',';
    events += m_pending.front();
    bytes += m_pending.front().size();
    m_pending.pop_front();
  }
  events += ']';
  ++m_in_flight;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "events",
                              g_variant_new_take_string(g_strndup(events.data(), events.size())));
  // The outbox lives until the answer, which may come after its window has gone.
  webkit_web_view_call_async_javascript_function(
      m_view, deliver_script.data(), gssize(deliver_script.size()), g_variant_dict_end(&arguments),
      nullptr, nullptr, nullptr, sent, new InFlight{shared_from_this(), m_document, bytes});
}

void EventOutbox::sent(GObject *view, GAsyncResult *result, gpointer data) {
  std::unique_ptr<InFlight> in_flight(static_cast<InFlight *>(data));
  // A listener that threw, or a page that went away, does not hold up the next events.
  if (JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                              result, nullptr))
    g_object_unref(value);
  EventOutbox &outbox = *in_flight->outbox;
  if (in_flight->document != outbox.m_document)
    return; // already forgotten with its document
  outbox.forget(in_flight->bytes);
  --outbox.m_in_flight;
  outbox.send();
}

} // namespace tsl::desktop
