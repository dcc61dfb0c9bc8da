// The running program on GTK and WebKit: the App of the core, its windows by label, the page
// scheme, the bridge from the pages to the shell's services and the dispatcher, and the loop.
// The program's start-up (program/startup.h) and the gui tests build the same object.
#pragma once

#include "commands/dispatcher.h"
#include "commands/task_pool.h"
#include "core/app.h"
#include "desktop/config.h"
#include "desktop/desktop_window.h"
#include "desktop/services/service.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tsl::desktop {

using SetupHook = std::function<Result<void>(Application &)>;

// The program's cache folder (the web views' cache): "Tessaline" in the cache home, in
// /tmp/.cache when that is unknown.
std::filesystem::path cache_directory();

// What start-up registers, in order: services (a name registered again replaces the earlier
// one and moves to the end), the command table of the dispatcher and the setup hook. The shell's
// own services (events, windows, app) are registered first.
class Builder {
public:
  explicit Builder(std::string invoke_key);
  void register_service(std::unique_ptr<Service> service);
  void set_invoke_handler(std::vector<commands::Command> table) { m_table = std::move(table); }
  void set_setup(SetupHook hook) { m_setup = std::move(hook); }

  const std::vector<std::unique_ptr<Service>> &services() const { return m_services; }
  const std::string &invoke_key() const { return m_invoke_key; }

private:
  friend class Application;
  std::string m_invoke_key;
  std::vector<std::unique_ptr<Service>> m_services;
  std::vector<commands::Command> m_table;
  SetupHook m_setup;
};

class Application : public App {
public:
  Application(Builder builder, AppContext config, std::vector<std::string> args);
  ~Application() override;
  Application(const Application &) = delete;
  Application &operator=(const Application &) = delete;

  // The loop is ready: creates the declared windows (the services see each) and runs the setup
  // hook, whose error is given back.
  Result<void> start();
  // start(), then the loop until an exit is asked for, then finish(); the exit code.
  int run();
  // Lets the services finish (the window state is saved) and closes every window. Called once;
  // run() calls it.
  void finish();

  // App
  Result<std::filesystem::path> data_dir() const override;
  Window *window(std::string_view label) override;
  Result<void> emit(std::string_view event, std::string payload_json) override;
  std::size_t events_waiting() const override;
  void exit(int code) override;
  Result<Window *> create_window(const WindowSpec &spec) override;
  std::optional<Monitor> primary_monitor() override;
  std::vector<Monitor> monitors() override;
  std::optional<std::string> choose_file(const std::string &title) override;
  bool tray_icon_shown() override { return m_tray_icon_shown && m_tray_icon_shown(); }

  // How the tray icon tells whether a tray shows it; until it is set, none does.
  void set_tray_icon_query(std::function<bool()> shown) { m_tray_icon_shown = std::move(shown); }

  DesktopWindow *desktop_window(std::string_view label);
  std::vector<DesktopWindow *> desktop_windows();
  const AppContext &config() const { return m_config; }
  const std::vector<std::string> &args() const { return m_args; }
  const std::string &invoke_key() const { return m_invoke_key; }
  std::optional<int> exit_code() const;
  commands::TaskPool &pool() { return *m_pool; }

  // Keeps a part that the setup builds (the tray icon) until finish(), which drops it first,
  // while the loop and the session bus are still there.
  void keep_until_finish(std::shared_ptr<void> part) { m_kept.push_back(std::move(part)); }

  // The registered service of this name, or nullptr.
  Service *service(std::string_view name) const;

  // Handles one message of the page bridge from this window (see bridge.cpp).
  void handle_bridge_message(DesktopWindow &window, const std::string &text,
                             std::shared_ptr<commands::Reply> reply);

private:
  Result<DesktopWindow *> build_window(const WindowSpec &spec);
  // The operation a "plugin:<service>|<operation>" call names, when its service offers it now.
  const Service::Operation *service_operation(std::string_view call_name) const;
  void window_destroyed(const std::string &label);
  WebKitWebContext *web_context();

  AppContext m_config;
  std::vector<std::string> m_args;
  std::string m_invoke_key;
  std::vector<std::unique_ptr<Service>> m_services;
  SetupHook m_setup;
  std::function<bool()> m_tray_icon_shown;
  std::unique_ptr<commands::TaskPool> m_pool;
  std::unique_ptr<commands::Dispatcher> m_dispatcher;
  WebKitWebContext *m_context = nullptr;
  std::map<std::string, std::unique_ptr<DesktopWindow>, std::less<>> m_windows;
  GMainLoop *m_loop = nullptr;
  // Open file dialogs, answered as cancelled when the program ends with one still open.
  struct PendingDialog;
  std::vector<std::shared_ptr<PendingDialog>> m_dialogs;
  std::vector<std::shared_ptr<void>> m_kept;
  // Work queued for the GTK thread holds this weakly, so it does nothing once we are gone.
  std::shared_ptr<Application *> m_self = std::make_shared<Application *>(this);
  mutable std::mutex m_exit_mutex;
  std::optional<int> m_exit_code;
  bool m_finished = false;
  // Payload text of events on their way to the main thread.
  std::atomic<std::size_t> m_handing_over{0};
  std::atomic<bool> m_closing{false}; // read by task threads asking for a dialog
};

} // namespace tsl::desktop
