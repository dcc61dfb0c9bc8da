// The script injected at document start into our own pages: window.__TESSALINE__ with invoke,
// listen, emit and windowLabel, the opener's link handler, and the count of key events the page
// has taken (window.__TESSALINE_KEYS_TAKEN__, see input_order.h).
#pragma once

#include <string>

namespace tsl::desktop {

// The script-message handler the bridge posts to.
inline constexpr const char *bridge_handler_name = "tessaline";

// Events the shell sends to a window's own page when that page listens for them: a close request
// (the window then stays open; payload null), a change of focus (payload true or false) and the
// end of a download the page started (payload the saved file's path, or the error text).
inline constexpr const char *close_requested_event = "window:close-requested";
inline constexpr const char *focus_changed_event = "window:focus-changed";
inline constexpr const char *download_finished_event = "download-finished";
inline constexpr const char *download_failed_event = "download-failed";

std::string bridge_script(const std::string &invoke_key, const std::string &window_label);

} // namespace tsl::desktop
