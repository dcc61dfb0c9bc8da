// The window state: read when the loop is ready, applied to each window as it is built, taken
// from each window as it goes and from all at the end, and written then (or when a page asks).
#include "desktop/application.h"
#include "desktop/services/services.h"
#include "desktop/window_state_file.h"

#include <optional>

namespace tsl::desktop {

namespace {

class WindowStateService : public Service {
public:
  WindowStateService()
      : Service(
            "window-state",
            {
                {"save_window_state",
                 [this](Application &app, DesktopWindow &, const json::Value &) {
                   return null_answer(save(app));
                 }},
                {"restore_state",
                 [this](Application &app, DesktopWindow &caller, const json::Value &args) {
                   return restore_state(app, caller, args);
                 }},
                {"filename",
                 [](Application &app, DesktopWindow &, const json::Value &) -> Result<std::string> {
                   return text_answer(app.config().window_state_file);
                 }},
            }) {}

  // Without a data directory there is no file, and so no service.
  bool offered(const Application &app) const override { return file(app).has_value(); }

  void starting(Application &app) override {
    if (auto path = file(app))
      m_states = read_window_states(*path);
  }

  // A declared window shows as saved (or, the first time, shows and takes the focus); a window
  // made in code gets its geometry, and whether it shows stays its creator's choice.
  bool window_built(Application &app, DesktopWindow &window, bool declared) override {
    restore(app, window, declared);
    return declared;
  }

  void window_destroyed(DesktopWindow &window) override {
    m_states[window.label()] = window.capture_state();
  }

  // Failing to write the state loses only the geometry of this run.
  void finishing(Application &app) override { (void)save(app); }

private:
  static std::optional<std::filesystem::path> file(const Application &app) {
    auto dir = app.data_dir();
    if (!dir)
      return std::nullopt;
    return *dir / app.config().window_state_file;
  }

  Result<void> save(Application &app) {
    auto path = file(app);
    if (!path)
      return fail("the window state has no file");
    for (DesktopWindow *window : app.desktop_windows())
      m_states[window->label()] = window->capture_state();
    return write_window_states(*path, m_states);
  }

  void restore(Application &app, DesktopWindow &window, bool visibility) {
    auto it = m_states.find(window.label());
    if (it == m_states.end()) {
      if (visibility) {
        (void)window.show();
        (void)window.set_focus();
      }
      return;
    }
    window.apply_state(it->second, visibility, app.monitors());
  }

  Result<std::string> restore_state(Application &app, DesktopWindow &caller,
                                    const json::Value &args) {
    const json::Value *label = args.find("label");
    DesktopWindow *w =
        label && label->is_string() ? app.desktop_window(label->as_string()) : &caller;
    if (!w)
      return fail("Window '" + label->as_string() + "' not found");
    restore(app, *w, false);
    return std::string("null");
  }

  WindowStates m_states;
};

} // namespace

std::unique_ptr<Service> window_state_service() { return std::make_unique<WindowStateService>(); }

} // namespace tsl::desktop
