// What the gui tests share: a private home for the program, the real Application started in
// process, polling while the main loop runs, JavaScript in the real web views, and the X server
// as the judge of geometry (real input is in x_input.h).
#pragma once

#include "desktop/application.h"
#include "support/temp_dir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsl::gui {

using namespace std::chrono_literals;

// HOME and the XDG folders point into a fresh temporary folder for the life of the object.
class PrivateHome {
public:
  PrivateHome();
  ~PrivateHome();
  const std::filesystem::path &path() const { return m_dir.path(); }
  std::filesystem::path data_dir() const { return path() / "data" / "Tessaline"; }
  std::filesystem::path config_home() const { return path() / "config"; }

private:
  testing::TempDir m_dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Iterates the main loop until pred holds or the time is up; the last answer of pred.
bool poll(const std::function<bool()> &pred, std::chrono::milliseconds limit = 20s);
// Lets the main loop run for a while (to see that something does not happen).
void settle(std::chrono::milliseconds time);

// The program's own application object, with the real registrations and configuration.
std::unique_ptr<desktop::Application> start_app(std::vector<std::string> args = {"tessaline"});

// Waits until the window's page has loaded and its bridge is present.
bool wait_for_page(desktop::DesktopWindow &window);

// Runs an async function body in the page (it may await) and gives back what it returns as
// JSON text, or none when it threw or the time ran out.
std::optional<std::string> run_js(desktop::DesktopWindow &window, const std::string &body);
std::optional<std::string> run_js(WebKitWebView *view, const std::string &body);

struct Invoked {
  bool ok = false;
  std::string value; // the answer as JSON text, or the rejection text
};
// window.__TESSALINE__.invoke(cmd, args) from the page.
Invoked invoke(desktop::DesktopWindow &window, const std::string &cmd,
               const std::string &args_json = "{}");

// What the X server says of a top-level window.
struct XGeometry {
  bool viewable = false;
  int x = 0, y = 0; // the client area on the root window
  unsigned width = 0, height = 0;
  int frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
  bool frame_known = false; // the window manager has told its frame extents
  std::vector<std::string> net_wm_state;
  bool has_state(const std::string &atom) const;
};
XGeometry x_geometry(desktop::DesktopWindow &window);
// _NET_WM_ICON: width, height, then one ARGB value a pixel, row after row, for each size.
std::vector<uint32_t> x_icon(desktop::DesktopWindow &window);
// The X window the window manager calls active.
bool is_active(desktop::DesktopWindow &window);

// Asks the window manager to close the window, as a taskbar would (_NET_CLOSE_WINDOW).
void x_request_close(desktop::DesktopWindow &window);

} // namespace tsl::gui
