// The saved state of every window by label, kept in ".window-state.json" in the data directory:
// inner size and outer position in physical pixels, maximized, visible, decorations, full screen.
#pragma once

#include "core/app.h"
#include "core/result.h"

#include <filesystem>
#include <map>
#include <string>

namespace tsl::desktop {

struct WindowState {
  Size size;      // inner size, when not maximized or full screen
  Point position; // outer position, when not maximized or full screen
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowState &) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

// A missing or unreadable file, or one that does not parse, gives no states: windows then start
// as first created. Entries with a member of the wrong kind are left out.
WindowStates read_window_states(const std::filesystem::path &file);

// Writes all states through a temporary file renamed over the old one, so a failed write leaves
// the previous file whole. A file there that reads as no states at all (not UTF-8 text, not JSON,
// not an object) is first set aside as storage keeps an unreadable record file.
Result<void> write_window_states(const std::filesystem::path &file, const WindowStates &states);

// Whether a corner of the saved outer rectangle lies on one of the monitors.
bool on_a_monitor(const WindowState &state, Size outer, const std::vector<Monitor> &monitors);

} // namespace tsl::desktop
