// The events bound for one page, sent in order with at most two deliveries in flight: what arrives
// meanwhile waits and travels together in the next one. A streamed session sends an event per
// read of 1 KiB; one script evaluation each would flood the page's web process with messages it
// runs back to back, without drawing a frame in between. A delivery carries its events as one
// JSON text in an argument, not in the script's source: the page parses JSON far faster than
// script, whose every string literal it interns. The page dispatches a delivery's events between
// its frames and answers once all are dispatched, so a flood of events never keeps it from
// drawing. The second delivery waits in the page while it works on the first, so that the page
// never sits idle while the next one is built and carried over.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace tsl::desktop {

class EventOutbox : public std::enable_shared_from_this<EventOutbox> {
public:
  // Above this much JSON text a delivery takes no further event, so that its parse, one task of
  // the page that no frame can interrupt, stays short; a single longer event still goes alone.
  static constexpr std::size_t batch_bytes = 512 * 1024;
  // The page takes its deliveries in the order they were sent.
  static constexpr unsigned most_in_flight = 2;

  explicit EventOutbox(WebKitWebView *view) : m_view(view) {}
  ~EventOutbox() { forget(m_bytes); }
  EventOutbox(const EventOutbox &) = delete;
  EventOutbox &operator=(const EventOutbox &) = delete;

  // The JSON text of all pages' events not yet taken (queued or in flight); any thread.
  static std::size_t waiting_bytes() { return s_waiting.load(std::memory_order_relaxed); }

  // Queues one event with its payload (JSON text); sends it at once unless two deliveries are in
  // flight.
  void post(std::string_view event, std::string_view payload_json);
  // A new document: what was bound for the old one is dropped, and a delivery still in flight
  // to the old one no longer holds up the new one.
  void clear();
  // The view is gone: nothing more is sent.
  void close();

private:
  void send();
  void forget(std::size_t bytes);
  static void sent(GObject *view, GAsyncResult *result, gpointer data);

  WebKitWebView *m_view;
  // Each event as the JSON text of [name, payload].
  std::deque<std::string> m_pending;
  unsigned m_in_flight = 0;
  // What this outbox holds of s_waiting.
  std::size_t m_bytes = 0;
  static std::atomic<std::size_t> s_waiting;
  bool m_closed = false;
  // Counts the documents; an answer from an earlier one is not waited for.
  unsigned m_document = 0;
};

} // namespace tsl::desktop
