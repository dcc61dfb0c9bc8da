/*
 * Runs the program on one GTK main loop: it builds the windows and their web views, takes the
 * pages' calls and passes events to the pages. The constructor brings up GTK first; run() then
 * builds the declared windows through start(), turns the loop until exit() has recorded a code and
 * quit it, and ends with finish(). Windows, dialogs and the web context belong to the GTK thread,
 * so emit, exit and choose_file queue their GTK work with run_on_main. Queued work that needs the
 * application holds m_self weakly and finds nothing once that is reset.
 */
#include "desktop/application.h"

#include "core/xdg_home.h"
#include "desktop/bridge_script.h"
#include "desktop/context_menu.h"
#include "desktop/downloads.h"
#include "desktop/main_thread.h"
#include "desktop/render_policy.h"
#include "desktop/scheme.h"
#include "desktop/services/services.h"

#include <future>
#include <thread>
#include <utility>

namespace tsl::desktop {

namespace {

// Set by init_gtk. choose_file compares its caller with it, since waiting on this thread for an
// answer that only this thread can give would never end.
std::thread::id g_main_thread;

// The body runs once per process, so a second Application finds GTK already up. The environment
// has to be set before gtk_init_check, which picks the backend and opens the display.
void init_gtk() {
  static bool done = false;
  if (done)
    return;
  // Windows are placed at absolute positions, which only X11 allows.
  g_setenv("GDK_BACKEND", "x11", TRUE);
  // Read by the web process when it starts; the user's own choice stands. (The per-view setting
  // of the same policy kept the pages of windows that start hidden from loading.)
  if (!has_gpu_render_node())
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr))
    fatal("error while running tessaline application: cannot open display");
  g_main_thread = std::this_thread::get_id();
  done = true;
}

// One desktop identity whatever the executable is called: desktops match our windows with
// "<product name>.desktop" by their program name and class, and show the built-in picture.
void set_desktop_identity(const AppContext &config) {
  g_set_prgname(config.program_name.c_str());
  init_gtk();
  // Without this call the class would default to the program name with its first letter in upper
  // case.
  gdk_set_program_class(config.product_name.c_str());
  GBytes *bytes = g_bytes_new(config.window_icon.data(), config.window_icon.size());
  // The icon must be 32 x 32 pixels of 8-bit RGBA without row padding, so window_icon has to hold
  // 32 * 32 * 4 = 4096 bytes. The pixbuf keeps its own reference to the bytes, so ours can go at
  // once.
  GdkPixbuf *icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

// GDK reports geometry in logical units; position and size are multiplied by the monitor's scale.
// A 1920 x 1080 monitor at x = 1920 with scale 2 comes out as 3840 x 2160 at x = 3840. Monitors
// other than the primary keep GDK's order, and a monitor without a model name gets an empty one.
std::vector<Monitor> display_monitors() {
  std::vector<Monitor> out;
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *primary = gdk_display_get_primary_monitor(display);
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor *m = gdk_display_get_monitor(display, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    int s = gdk_monitor_get_scale_factor(m);
    const char *model = gdk_monitor_get_model(m);
    Monitor monitor{model ? model : "", Point{r.x * s, r.y * s},
                    Size{uint32_t(r.width * s), uint32_t(r.height * s)}, double(s)};
    // The primary monitor comes first.
    if (m == primary)
      out.insert(out.begin(), monitor);
    else
      out.push_back(monitor);
  }
  return out;
}

// TRUE tells WebKit that the decision was taken here, FALSE leaves it to WebKit's default. The
// download test has to come before the scheme test, which would otherwise ignore a download whose
// address is not one of our pages. A download asked for as a new window is ignored too.
gboolean decide_policy(WebKitWebView *view, WebKitPolicyDecision *decision,
                       WebKitPolicyDecisionType type, gpointer) {
  // Must come first: a response decision is not a navigation decision, so the cast below would not
  // fit it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  auto *action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A file one of our pages made and offers (an export) is saved, never shown.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_our_download(uri) &&
      is_our_page(webkit_web_view_get_uri(view))) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Our pages never leave our scheme; links that should open are handed to the opener by the
  // bridge script.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !is_our_page(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Answers a page's call: only on the GTK thread, holding the WebKit reply until then.
class PageReply : public commands::Reply {
public:
  explicit PageReply(WebKitScriptMessageReply *reply, JSCContext *context)
      : m_reply(webkit_script_message_reply_ref(reply)),
        m_context(JSC_CONTEXT(g_object_ref(context))) {}
  // The last owner may let go on a task thread, so the references are dropped on the GTK thread.
  // The lambda takes copies of the pointers because this object is gone by the time it may run.
  ~PageReply() override {
    auto *reply = m_reply;
    auto *context = m_context;
    run_on_main([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  // The first character tells the bridge script how to settle the promise: resolve("null") sends
  // 1null, which is parsed from the second character on, and reject("no") sends 0no, which throws
  // the text no.
  void resolve(std::string json_text) override { send("1" + json_text); }
  void reject(std::string text) override { send("0" + text); }

private:
  // Takes extra references for the queued lambda, as the PageReply may be destroyed before it
  // runs; the lambda drops them after answering.
  void send(std::string answer) {
    auto *reply = webkit_script_message_reply_ref(m_reply);
    auto *context = JSC_CONTEXT(g_object_ref(m_context));
    run_on_main([reply, context, answer = std::move(answer)] {
      GBytes *bytes = g_bytes_new(answer.data(), answer.size());
      JSCValue *value = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  WebKitScriptMessageReply *m_reply;
  JSCContext *m_context;
};

// Signal data of one view's content manager. window is null until build_window has made the window
// and again once it is destroyed; message_received refuses calls in both states.
struct MessageTarget {
  Application *app;
  DesktopWindow *window = nullptr;
};

// Both returns are TRUE, which tells WebKit that the reply is handled here, even when the answer
// comes later through page_reply.
gboolean message_received(WebKitUserContentManager *, JSCValue *message,
                          WebKitScriptMessageReply *reply, gpointer data) {
  auto *target = static_cast<MessageTarget *>(data);
  auto page_reply = std::make_shared<PageReply>(reply, jsc_value_get_context(message));
  if (!target->window || !jsc_value_is_string(message)) {
    page_reply->reject("call refused: the message is not a call");
    return TRUE;
  }
  char *text = jsc_value_to_string(message);
  std::string call_text = text ? text : "";
  g_free(text);
  target->app->handle_bridge_message(*target->window, call_text, page_reply);
  return TRUE;
}

} // namespace

// Shared by the waiting choose_file, its queued lambda and the dialog's response handler. The
// first answer wins: a promise set twice throws, and a dialog that finish() has answered may still
// send a response. The flag has no lock, so answer() must be called on the GTK thread.
struct Application::PendingDialog {
  std::promise<std::optional<std::string>> promise;
  GtkWidget *dialog = nullptr;
  bool answered = false;
  void answer(std::optional<std::string> path) {
    if (answered)
      return;
    answered = true;
    promise.set_value(std::move(path));
  }
};

Builder::Builder(std::string invoke_key) : m_invoke_key(std::move(invoke_key)) {
  register_service(event_service());
  register_service(window_service());
  register_service(app_service());
}

// Erasing first keeps names unique, which Application::service() relies on when it returns the
// first match.
void Builder::register_service(std::unique_ptr<Service> service) {
  std::erase_if(m_services, [&](const auto &s) { return s->name() == service->name(); });
  m_services.push_back(std::move(service));
}

// Moves the services and the setup hook out of the builder but leaves its command table for the
// dispatcher made in the body. Services attach last, when the pool, the dispatcher and the loop
// exist.
Application::Application(Builder builder, AppContext config, std::vector<std::string> args)
    : m_config(std::move(config)), m_args(std::move(args)), m_invoke_key(builder.m_invoke_key),
      m_services(std::move(builder.m_services)), m_setup(std::move(builder.m_setup)) {
  set_desktop_identity(m_config);
  m_pool = std::make_unique<commands::TaskPool>();
  m_dispatcher = std::make_unique<commands::Dispatcher>(*this, *m_pool, builder.m_table);
  m_loop = g_main_loop_new(nullptr, FALSE);
  for (auto &service : m_services)
    service->attach(*this);
}

// finish() returns at once if run() has already called it. Draining the loop also runs the window
// deletions that window_destroyed left to idle calls. After m_self is reset, event and dialog work
// still queued finds no application.
Application::~Application() {
  finish();
  // Dialog requests already queued answer as cancelled, so no task waits on the loop.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  m_self.reset();
  m_pool.reset(); // waits for running tasks before the windows' owner goes
  m_windows.clear();
  if (m_context)
    g_object_unref(m_context);
  g_main_loop_unref(m_loop);
}

std::filesystem::path cache_directory() {
  auto cache = xdg_home(XdgHome::Cache);
  return (cache ? *cache : std::filesystem::path("/tmp/.cache")) / "Tessaline";
}

// Made on first use and kept until the destructor. build_window asks for it only when no window
// exists, as a further view takes the context of the view it is related to.
WebKitWebContext *Application::web_context() {
  if (m_context)
    return m_context;
  // Browser storage shared by all pages and kept across runs, in our own folders.
  auto data = data_dir();
  std::string base =
      (data ? *data : std::filesystem::temp_directory_path() / "Tessaline") / "webview";
  std::string cache = cache_directory() / "webview";
  WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  m_context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(m_context);
  // The callback holds the application weakly because a download can report after it has gone.
  // Only the window whose view matches gets the event; if that window has closed, nobody does.
  save_downloads(m_context,
                 [self = std::weak_ptr<Application *>(m_self)](
                     WebKitWebView *view, const char *event, const std::string &payload) {
                   auto app = self.lock();
                   if (!app || !view)
                     return;
                   for (auto &[label, window] : (*app)->m_windows)
                     if (window->web_view() == view)
                       window->deliver(event, payload);
                 });
  return m_context;
}

// The order matters: the start script and the message handler are in place before the page loads,
// so its first script finds the bridge, and the window is in m_windows before load_page. The
// pointer given back stays owned by m_windows. A refused label fails before anything is made.
Result<DesktopWindow *> Application::build_window(const WindowSpec &spec) {
  auto ok = check_new_window_label(spec.label, m_windows.count(spec.label) != 0);
  if (!ok)
    return std::move(ok).take_error();

  WebKitUserContentManager *manager = webkit_user_content_manager_new();
  add_page_start_script(manager, bridge_script(m_invoke_key, spec.label));
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, bridge_handler_name, nullptr);
  // Owned by the signal connection, whose notify deletes it. Its window is filled in below, once
  // there is one.
  auto *target = new MessageTarget{this};
  g_signal_connect_data(
      manager, "script-message-with-reply-received::tessaline", G_CALLBACK(message_received),
      target, [](gpointer p, GClosure *) { delete static_cast<MessageTarget *>(p); },
      GConnectFlags(0));

  // One web process for all pages, and a content manager per view so each message names its sender.
  WebKitWebView *related = m_windows.empty() ? nullptr : m_windows.begin()->second->web_view();
  GObject *view_object =
      related ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                      "user-content-manager", manager, nullptr))
              : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(),
                                      "user-content-manager", manager, nullptr));
  WebKitWebView *view = WEBKIT_WEB_VIEW(view_object);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  trim_context_menu(view);

  auto window = std::make_unique<DesktopWindow>(spec, view, manager);
  // The view holds its own reference to the manager from here on.
  g_object_unref(manager);
  target->window = window.get();
  DesktopWindow *raw = window.get();
  std::string label = spec.label;
  // Gives true only when the page listens for the event and has been sent it; with no listener
  // nobody there could react.
  raw->on_close_request = [raw] {
    if (!raw->listens(close_requested_event))
      return false;
    raw->deliver(close_requested_event, "null");
    return true;
  };
  // target is cleared first, since the content manager may outlive the window and a late message
  // must not reach it. The label is captured by value because spec belongs to the caller.
  raw->on_destroyed = [this, label, target] {
    target->window = nullptr;
    window_destroyed(label);
  };
  m_windows.emplace(spec.label, std::move(window));
  raw->load_page(spec.page);
  return raw;
}

// Services are told while the window is still in the map, so they can look it up by label. Closing
// the last window ends the program with code 0, unless an earlier exit() has recorded another
// code. Windows closed by finish() do not come here, as it clears on_destroyed.
void Application::window_destroyed(const std::string &label) {
  auto it = m_windows.find(label);
  if (it == m_windows.end())
    return;
  for (auto &service : m_services)
    service->window_destroyed(*it->second);
  // The object goes after the signal has returned.
  auto *owned = it->second.release();
  m_windows.erase(it);
  g_idle_add(
      [](gpointer p) -> gboolean {
        delete static_cast<DesktopWindow *>(p);
        return G_SOURCE_REMOVE;
      },
      owned);
  if (m_windows.empty() && !m_finished)
    exit(0);
}

Result<void> Application::start() {
  // Every service hears this before the first window is built.
  for (auto &service : m_services)
    service->starting(*this);
  for (const auto &spec : m_config.declared_windows) {
    auto window = build_window(spec);
    if (!window)
      return std::move(window).take_error();
    // The service call stands left of the ||, so each service sees the window even after another
    // has returned true. A single true keeps spec.visible from being applied below. The last
    // argument tells declared windows (true) from those of create_window (false).
    bool decided = false;
    for (auto &service : m_services)
      decided = service->window_built(*this, **window, true) || decided;
    if (!decided && spec.visible)
      (void)(*window)->show();
  }
  if (m_setup)
    return m_setup(*this);
  return {};
}

int Application::run() {
  auto started = start();
  if (!started)
    fatal("Failed to setup app: " + started.error());
  // The setup hook may already have called exit(). Quitting a loop that is not yet running has no
  // effect, so the recorded code is checked before entering it.
  if (!exit_code())
    g_main_loop_run(m_loop);
  finish();
  return exit_code().value_or(0);
}

// m_finished is set first so that a repeated call returns and no window closing from here on asks
// for an exit. Services finish while the windows still exist and can be read. on_destroyed is
// cleared before the windows go, as window_destroyed would otherwise change the map while it is
// being cleared.
void Application::finish() {
  if (m_finished)
    return;
  m_finished = true;
  m_closing = true;
  m_kept.clear();
  for (auto &service : m_services)
    service->finishing(*this);
  for (auto &[label, window] : m_windows)
    window->on_destroyed = nullptr;
  m_windows.clear();
  // A task waiting for a dialog must not wait for a loop that no longer runs. The dialog is
  // only hidden: destroying a file chooser in the middle of its own start-up upsets GTK.
  for (auto &pending : std::exchange(m_dialogs, {})) {
    // Wakes the task blocked in choose_file; answer() ignores a later response of the same dialog.
    pending->answer(std::nullopt);
    gtk_widget_hide(pending->dialog);
  }
}

Result<std::filesystem::path> Application::data_dir() const { return application_data_directory(); }

Window *Application::window(std::string_view label) { return desktop_window(label); }

DesktopWindow *Application::desktop_window(std::string_view label) {
  auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second.get();
}

// In label order, as the map keeps them. The pointers are borrowed and good only until their
// window is destroyed.
std::vector<DesktopWindow *> Application::desktop_windows() {
  std::vector<DesktopWindow *> out;
  for (auto &[label, window] : m_windows)
    out.push_back(window.get());
  return out;
}

Service *Application::service(std::string_view name) const {
  for (const auto &service : m_services)
    if (service->name() == name)
      return service.get();
  return nullptr;
}

// m_handing_over counts the payload from here until the lambda has passed it to the windows:
// {"a":1} adds 7 bytes and later takes off 7, however many windows there are. The count is raised
// before the work is queued, because a subtraction that ran first would wrap the unsigned counter.
Result<void> Application::emit(std::string_view event, std::string payload_json) {
  auto ok = check_event_name(event);
  if (!ok)
    return ok;
  m_handing_over.fetch_add(payload_json.size(), std::memory_order_relaxed);
  run_on_main([self = std::weak_ptr<Application *>(m_self), name = std::string(event),
               payload = std::move(payload_json)] {
    auto app = self.lock();
    if (!app)
      return;
    for (auto &[label, window] : (*app)->m_windows)
      window->deliver(name, payload);
    (*app)->m_handing_over.fetch_sub(payload.size(), std::memory_order_relaxed);
  });
  return {};
}

// A momentary figure: the two parts are read one after the other while other threads may change
// them.
std::size_t Application::events_waiting() const {
  return m_handing_over.load(std::memory_order_relaxed) + EventOutbox::waiting_bytes();
}

// The first code stands: after exit(3), an exit(0) from the last window closing leaves 3. It is
// stored before the quit is queued, so run() finds it when the loop returns.
void Application::exit(int code) {
  {
    std::lock_guard lock(m_exit_mutex);
    if (!m_exit_code)
      m_exit_code = code;
  }
  // Holding the loop itself keeps a late request from a task harmless.
  GMainLoop *loop = g_main_loop_ref(m_loop);
  run_on_main([loop] {
    g_main_loop_quit(loop);
    g_main_loop_unref(loop);
  });
}

std::optional<int> Application::exit_code() const {
  std::lock_guard lock(m_exit_mutex);
  return m_exit_code;
}

// Works on GTK objects directly, without a hop through run_on_main, so the caller must already be
// on the GTK thread. Unlike in start(), the services' return values are not used.
Result<Window *> Application::create_window(const WindowSpec &spec) {
  auto window = build_window(spec);
  if (!window)
    return std::move(window).take_error();
  DesktopWindow *w = *window;
  // Saved geometry applies; whether the window shows is the creator's choice.
  for (auto &service : m_services)
    service->window_built(*this, *w, false);
  if (spec.visible) {
    (void)w->show();
    if (spec.focused)
      (void)w->set_focus();
  }
  return static_cast<Window *>(w);
}

// The far edge is exclusive: a monitor at x = -1920 that is 1920 wide ends at 0 and does not hold
// the origin, while one at (0, 0) does. Sizes are unsigned; widening them to int64_t lets a
// negative position be added without wrapping. When the display names no primary monitor, the
// result is empty even if monitors exist.
std::optional<Monitor> Application::primary_monitor() {
  auto all = display_monitors();
  if (all.empty() || !gdk_display_get_primary_monitor(gdk_display_get_default()))
    return std::nullopt;
  // The monitor that holds the screen point (0, 0), else the display's primary one.
  for (const auto &m : all)
    if (m.position.x <= 0 && m.position.y <= 0 && m.position.x + int64_t(m.size.width) > 0 &&
        m.position.y + int64_t(m.size.height) > 0)
      return m;
  return all.front();
}

std::vector<Monitor> Application::monitors() { return display_monitors(); }

// Blocks the calling task thread until the GTK thread answers the promise; an empty result means
// no file was chosen. m_closing turns requests away early, and the m_finished test in the lambda
// catches those queued just before finish().
std::optional<std::string> Application::choose_file(const std::string &title) {
  if (std::this_thread::get_id() == g_main_thread)
    fatal("the file dialog was asked for on the GTK thread");
  if (m_closing)
    return std::nullopt;
  using Holder = std::pair<std::weak_ptr<Application *>, std::shared_ptr<PendingDialog>>;
  auto pending = std::make_shared<PendingDialog>();
  auto answer = pending->promise.get_future();
  run_on_main([self = std::weak_ptr<Application *>(m_self), title, pending] {
    auto app = self.lock();
    if (!app || (*app)->m_finished) {
      pending->answer(std::nullopt);
      return;
    }
    // No owner window: the program's windows stay usable while it is open.
    pending->dialog =
        gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    (*app)->m_dialogs.push_back(pending);
    // Freed with the signal connection. It keeps the PendingDialog alive but the application only
    // weakly, as a response may come after the application has gone.
    auto *holder = new Holder(self, pending);
    auto on_response = +[](GtkDialog *d, gint response, gpointer p) {
      auto &[weak, dialog] = *static_cast<Holder *>(p);
      std::optional<std::string> path;
      if (response == GTK_RESPONSE_ACCEPT) {
        // The name is null when the choice has no local path; the answer then stays empty, as for
        // a cancel.
        if (char *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
          path = name;
          g_free(name);
        }
      }
      // Closing the dialog's window also arrives as a response, one other than ACCEPT, so the
      // waiting task is released then too.
      dialog->answer(path);
      if (auto app = weak.lock())
        std::erase((*app)->m_dialogs, dialog);
      // Comes last, because destroying the dialog ends the connection that owns the holder, to
      // which weak and dialog refer.
      gtk_widget_destroy(GTK_WIDGET(d));
    };
    g_signal_connect_data(
        pending->dialog, "response", G_CALLBACK(on_response), holder,
        [](gpointer p, GClosure *) { delete static_cast<Holder *>(p); }, GConnectFlags(0));
    gtk_widget_show(pending->dialog);
    gtk_window_present(GTK_WINDOW(pending->dialog));
  });
  return answer.get();
}

} // namespace tsl::desktop
