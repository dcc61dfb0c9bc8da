// The events bound for one page, sent in order with at most one script evaluation in flight:
// what arrives meanwhile waits and travels together in the next evaluation. A streamed session
// sends an event per read of 1 KiB; one evaluation each would flood the page's web process with
// messages it runs back to back, without drawing a frame in between.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace tsl::desktop {

class EventOutbox : public std::enable_shared_from_this<EventOutbox> {
public:
  // Above this much script text an evaluation takes no further statement, so that one turn of
  // the page stays short; a single longer statement still goes alone.
  static constexpr std::size_t batch_bytes = 256 * 1024;

  explicit EventOutbox(WebKitWebView *view) : m_view(view) {}

  // Queues one complete statement; sends it at once when nothing is in flight.
  void post(std::string statement);
  // A new document: what was bound for the old one is dropped.
  void clear() { m_pending.clear(); }
  // The view is gone: nothing more is sent.
  void close();

private:
  void send();
  static void sent(GObject *view, GAsyncResult *result, gpointer self);

  WebKitWebView *m_view;
  std::deque<std::string> m_pending;
  bool m_in_flight = false;
  bool m_closed = false;
};

} // namespace tsl::desktop
