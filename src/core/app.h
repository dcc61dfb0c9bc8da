// The application as the core sees it: its data directory, its windows by label, events to the
// pages and the exit request. src/desktop implements it on GTK; tests use tests/support/fake_app.h.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl {

// Screen geometry in physical pixels.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point &) const = default;
};

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Size &) const = default;
};

struct Monitor {
  std::string name;
  Point position;
  Size size;
  double scale_factor = 1.0;
};

// What a window is built with. Position and inner size are logical units; the page is a path of
// our own page scheme such as "tray.html".
struct WindowSpec {
  std::string label;
  std::string page;
  std::string title;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> x;
  std::optional<double> y;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focused = true;
  bool shadow = true;
  // The web view's own handling of files dropped on it; off lets the page see HTML drag and drop.
  bool file_drop = true;
  // Left alone by the window manager: it lies exactly where it is put, also beyond the screen's
  // edge, and is kept above the other windows by the program itself (the anchor bar).
  bool unmanaged = false;
};

// A label names one window at a time; a label must be non-empty and made of letters, digits,
// '-', '/', ':' and '_'.
Result<void> check_new_window_label(std::string_view label, bool taken);

// A window of the application, named by its label. Only the event-loop thread calls these.
class Window {
public:
  virtual ~Window() = default;
  virtual const std::string &label() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> set_skip_taskbar(bool skip) = 0;
  // Iconifies the window: it stays on the taskbar.
  virtual Result<void> minimize() = 0;
  virtual Result<bool> is_visible() = 0;
  // Runs a script in the window's page without waiting for its result.
  virtual Result<void> eval(const std::string &script) = 0;

  // Top-left corner with the frame, and sizes, in physical pixels.
  virtual Result<Point> outer_position() = 0;
  virtual Result<Size> outer_size() = 0;
  virtual Result<Size> inner_size() = 0;
  virtual Result<void> set_position(Point position) = 0;
  // Sets the inner size.
  virtual Result<void> set_size(Size size) = 0;
  virtual Result<bool> is_focused() = 0;
  // The monitor that holds most of the window, or none when it is not on any.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  // Clips drawing and input to this rectangle of the window, in physical pixels from its top-left
  // corner (the anchor bar). A window without a native surface of its own keeps its full shape.
  virtual Result<void> set_shape(int32_t x, int32_t y, int32_t width, int32_t height) {
    (void)x, (void)y, (void)width, (void)height;
    return {};
  }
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
  // The payload text of events sent but not yet taken by the pages; any thread. A task that sends
  // a flood waits while this is large, so the pages set the pace and the backlog stays bounded.
  virtual std::size_t events_waiting() const { return 0; }
  // Asks the event loop to end with this exit code.
  virtual void exit(int code) = 0;
  // Whether a tray shows the program's icon now. Event-loop thread.
  virtual bool tray_icon_shown() = 0;

  // Builds a window with its page; it is restored from the saved window state. Event-loop thread.
  virtual Result<Window *> create_window(const WindowSpec &spec) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual std::vector<Monitor> monitors() = 0;
  // Shows a file-open dialog titled `title` on the event-loop thread and waits for it to close:
  // the chosen file's path, or none when cancelled. Never called from the event-loop thread.
  virtual std::optional<std::string> choose_file(const std::string &title) = 0;
};

// Event names hold only letters, digits, '-', '/', ':' and '_', and are not empty.
Result<void> check_event_name(std::string_view name);

// $XDG_DATA_HOME/Tessaline, else ~/.local/share/Tessaline; "unknown path" when neither is usable.
Result<std::filesystem::path> application_data_directory();

} // namespace tsl
