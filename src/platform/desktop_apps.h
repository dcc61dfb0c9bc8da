// Freedesktop desktop entries and default handlers, read through GIO (shadowing by the XDG data
// directories and mimeapps.list are GIO's). Launches go through our own reaping of children.
#pragma once

#include "core/result.h"

#include <asio/io_context.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tsl::platform {

struct DesktopApp {
  std::string id;   // the desktop id, such as "firefox.desktop"
  std::string name; // Name=, empty when the entry has none
  std::string exec; // Exec= with its field codes removed
};

// Entries that handle x-scheme-handler/http or are in the category WebBrowser, in GIO's order;
// only those with a command (GIO itself leaves out those whose program is missing).
std::vector<DesktopApp> browser_apps();
// GIO's default handler of a URL scheme ("http"): the one mimeapps.list names, else the first
// that mimeinfo.cache lists.
std::optional<DesktopApp> default_scheme_handler(const std::string &scheme);

// Exec= without %f %F %u %U %i %c %k and the deprecated codes; "%%" becomes "%".
std::string strip_field_codes(const std::string &exec);

// Opens a URL with the default handler of its scheme, or a file or folder with the default
// handler of its content type. The handler's process is reaped on the io context.
Result<void> open_uri_with_default(asio::io_context &io, const std::string &uri);
Result<void> open_path_with_default(asio::io_context &io, const std::string &path);
// Opens a URL with the desktop entry of this id.
Result<void> open_uri_with_app(asio::io_context &io, const std::string &id, const std::string &uri);

} // namespace tsl::platform
