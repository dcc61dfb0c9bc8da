// Keeps a web view's pointer presses behind the keys typed before them. The web view hands its
// page one key at a time, each once the page has taken the one before, while pointer events go
// at once: a click right after fast typing reached the page first and moved the focus away, and
// the rest of the typed text went to the clicked control. A press that comes while keys are on
// their way is held, with everything after it, until the page has counted every key.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <memory>

namespace tsl::desktop {

class InputOrder : public std::enable_shared_from_this<InputOrder> {
public:
  // Watches the view's key and pointer events for the view's life (or until detach).
  static std::shared_ptr<InputOrder> attach(WebKitWebView *view);
  ~InputOrder();
  InputOrder(const InputOrder &) = delete;
  InputOrder &operator=(const InputOrder &) = delete;
  // The view's new document has counted no key yet.
  void document_changed();
  // Lets go of the view: held events are handed on, no more are watched.
  void detach();

private:
  explicit InputOrder(WebKitWebView *view) : m_view(view) {}
  static gboolean key_event(GtkWidget *, GdkEvent *, gpointer self);
  static gboolean pointer_event(GtkWidget *, GdkEvent *, gpointer self);
  static void answered(GObject *view, GAsyncResult *result, gpointer data);
  bool hold(GdkEvent *event);
  void ask_page();
  void hand_on();

  WebKitWebView *m_view;
  uint64_t m_keys = 0;     // key events handed to the current document
  uint64_t m_counted = 0;  // of those, how many the page is known to have taken
  uint64_t m_document = 0; // which document the counts belong to
  std::deque<GdkEvent *> m_held;
  bool m_asking = false;
  bool m_handing_on = false;
};

} // namespace tsl::desktop
