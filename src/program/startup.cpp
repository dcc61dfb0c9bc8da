#include "program/startup.h"

#include "anchor/anchor_window.h"
#include "core/log.h"
#include "desktop/embedded_pages.h"
#include "desktop/invoke_key.h"
#include "desktop/services/services.h"
#include "desktop/tray_icon.h"
#include "platform/process.h"
#include "program/command_table.h"
#include "storage/theme_files.h"
#include "json/reader.h"

#include <glib-unix.h>
#include <pthread.h>

#include <csignal>

#include <cstring>
#include <optional>

namespace tsl::program {

namespace {

// Hidden and off the taskbar when started at login; a missing window or a failing step is ignored.
Result<void> autostart_hides_main(Application &app) {
  bool autostart = false;
  for (const auto &arg : app.args())
    autostart = autostart || arg == "--autostart";
  if (!autostart)
    return {};
  if (Window *main = app.window("main")) {
    // The hide is asked for whatever the taskbar request gave.
    (void)main->set_skip_taskbar(true);
    (void)main->hide();
  }
  return {};
}

// The pages' list of the built-in themes' backgrounds: [[id, colour], ...] in list order.
std::vector<std::pair<std::string, std::string>> built_in_backgrounds() {
  std::vector<std::pair<std::string, std::string>> out;
  const desktop::EmbeddedFile *file = desktop::look_up("/theme-backgrounds.json");
  if (!file)
    return out;
  auto list = json::parse(desktop::decompress(*file), json::Mode::Arguments);
  if (!list || !list->is_array())
    return out;
  for (const auto &entry : list->as_array()) {
    if (!entry.is_array() || entry.as_array().size() != 2 || !entry.as_array()[0].is_string() ||
        !entry.as_array()[1].is_string())
      return {};
    out.emplace_back(entry.as_array()[0].as_string(), entry.as_array()[1].as_string());
  }
  return out;
}

// The active theme's id and the background colour the main page paints first, the theme's:
// among the built-in themes as the pages' build lists them, else among the stored ones; the first
// built-in one, on which the page falls back, when the id is unknown. None when it cannot be told.
std::optional<std::pair<std::string, std::string>> main_page_background(const App &app) {
  auto id = storage::read_active_theme_id(app);
  if (!id)
    return std::nullopt;
  // The page looks among the built-in themes first, then among the stored ones.
  auto built_in = built_in_backgrounds();
  for (const auto &[theme, colour] : built_in)
    if (theme == *id)
      return std::pair(*id, colour);
  if (auto stored = storage::read_stored_themes(app))
    for (const auto &theme : *stored)
      if (theme.id == *id)
        return std::pair(*id, theme.colors.bgPrimary);
  if (built_in.empty())
    return std::nullopt;
  return std::pair(*id, built_in.front().second);
}

// The main window shows its page's first colour before the page has drawn, not white; a colour
// that cannot be told leaves the window as it is.
Result<void> paint_main_window(Application &app) {
  desktop::DesktopWindow *main = app.desktop_window("main");
  if (auto theme = main_page_background(app); theme && main)
    main->set_background(theme->second, theme->first);
  return {};
}

} // namespace

Builder make_builder() {
  Builder builder(desktop::make_invoke_key());
  builder.register_service(desktop::autostart_service({}));
  builder.register_service(desktop::updater_service());
  builder.register_service(desktop::window_state_service());
  builder.register_service(desktop::opener_service());
  builder.set_invoke_handler(command_table());
  builder.register_service(desktop::autostart_service({"--autostart"}));
  builder.set_setup(setup);
  return builder;
}

AppContext build_config_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  std::optional<AppContext> config;
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void *out) -> void * {
        *static_cast<std::optional<AppContext> *>(out) = desktop::build_app_context();
        return nullptr;
      },
      &config);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)) +
          " (os error " + std::to_string(rc) + ")");
  pthread_join(thread, nullptr);
  if (!config)
    fatal("the configuration was not built");
  return std::move(*config);
}

const std::vector<SetupStep> &setup_steps() {
  static const std::vector<SetupStep> steps = {
      {"main window background", paint_main_window},
      {"autostart", autostart_hides_main},
      {"tray icon", desktop::create_tray_icon},
      {"anchor window", [](Application &app) { return anchor::create_anchor_window(app); }},
  };
  return steps;
}

Result<void> setup(Application &app) {
  for (const auto &step : setup_steps())
    if (auto r = step.run(app); !r)
      return r;
  return {};
}

int run(int argc, char **argv) {
  // A widget's process that closes its pipe early must not end the whole program.
  platform::ignore_sigpipe();
  // Room for thousands of runs and monitors at once; children get the old limit back.
  if (auto raised = platform::raise_descriptor_limit(); !raised)
    log_line("The limit on open files stays as it was: " + raised.error());
  Builder builder = make_builder();
  AppContext config = build_config_on_thread();
  Application app(std::move(builder), std::move(config),
                  std::vector<std::string>(argv, argv + argc));
  // A session that ends the program by signal still gets the window states written.
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(
        sig,
        [](gpointer p) -> gboolean {
          static_cast<Application *>(p)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        &app);
  return app.run();
}

} // namespace tsl::program
