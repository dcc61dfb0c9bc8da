// The browser that opens web addresses when none is named, found as the desktop's own tools find
// it: GIO's default handler of the scheme, then the system's x-www-browser alternative, then the
// commands of $BROWSER, then the first installed browser.
#pragma once

#include "core/result.h"
#include "platform/desktop_apps.h"

#include <asio/io_context.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tsl::platform {

// A program to start on the address, as x-www-browser and $BROWSER give it.
struct BrowserCommand {
  std::string program;           // the path found
  std::string resolved;          // that path with its links followed: the browser it really is
  std::vector<std::string> args; // its own arguments; "%s" marks where the address goes
};

// A desktop entry (GIO fills in its field codes) or a command.
using DefaultBrowser = std::variant<DesktopApp, BrowserCommand>;

// GIO's default is the scheme's ("http", "https"); the others serve every web address.
std::optional<DefaultBrowser> default_browser(const std::string &scheme);

// The command's arguments with `extra` (private-window flags) before the address; the address
// takes the place of "%s" ("%%" is a percent sign), or comes last when no argument holds "%s".
std::vector<std::string> browser_arguments(const BrowserCommand &command, const std::string &url,
                                           const std::vector<std::string> &extra);

// Opens a URL as the desktop does: a web address (http, https) with the default browser, any
// other with GIO's handler of its scheme. The started process is reaped on the io context.
Result<void> open_url(asio::io_context &io, const std::string &url);

} // namespace tsl::platform
