// The application as the core sees it: its data directory, its windows by label, events to the
// pages and the exit request. src/desktop implements it on GTK; tests use tests/support/fake_app.h.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tsl {

// A window of the application, named by its label. Only the event-loop thread calls these.
class Window {
public:
  virtual ~Window() = default;
  virtual const std::string &label() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> set_skip_taskbar(bool skip) = 0;
  virtual Result<bool> is_visible() = 0;
  // Runs a script in the window's page without waiting for its result.
  virtual Result<void> eval(const std::string &script) = 0;
};

class App {
public:
  virtual ~App() = default;
  // Asked again on every call: the path service fails with "unknown path".
  virtual Result<std::filesystem::path> data_dir() const = 0;
  // The window with this label, or nullptr. Event-loop thread only.
  virtual Window *window(std::string_view label) = 0;
  // Sends an event with a JSON payload text to every page; any thread. The name is checked first.
  virtual Result<void> emit(std::string_view event, std::string payload_json) = 0;
  // Asks the event loop to end with this exit code.
  virtual void exit(int code) = 0;
};

// Event names hold only letters, digits, '-', '/', ':' and '_', and are not empty.
Result<void> check_event_name(std::string_view name);

// $XDG_DATA_HOME/Tessaline, else ~/.local/share/Tessaline; "unknown path" when neither is usable.
Result<std::filesystem::path> application_data_directory();

} // namespace tsl
