#include "desktop/event_outbox.h"

namespace tsl::desktop {

void EventOutbox::post(std::string statement) {
  if (m_closed)
    return;
  m_pending.push_back(std::move(statement));
  if (!m_in_flight)
    send();
}

void EventOutbox::close() {
  m_closed = true;
  m_pending.clear();
}

void EventOutbox::send() {
  if (m_closed || m_pending.empty())
    return;
  std::string script;
  while (!m_pending.empty() &&
         (script.empty() || script.size() + m_pending.front().size() <= batch_bytes)) {
    script += m_pending.front();
    script += '\n';
    m_pending.pop_front();
  }
  m_in_flight = true;
  // The outbox lives until the answer, which may come after its window has gone.
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), gssize(script.size()), nullptr,
                                      nullptr, nullptr, sent,
                                      new std::shared_ptr<EventOutbox>(shared_from_this()));
}

void EventOutbox::sent(GObject *view, GAsyncResult *result, gpointer self) {
  std::unique_ptr<std::shared_ptr<EventOutbox>> outbox(
      static_cast<std::shared_ptr<EventOutbox> *>(self));
  // A statement that threw, or a page that went away, does not hold up the next ones.
  if (JSCValue *value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  (*outbox)->m_in_flight = false;
  (*outbox)->send();
}

} // namespace tsl::desktop
