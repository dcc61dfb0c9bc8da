// The fixed configuration of the program, built once at start: identity, the declared window,
// the permission sets of the shell's own services and the opener's URL scope.
#pragma once

#include "core/app.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::desktop {

struct PermissionSet {
  std::string name;
  std::vector<std::string> windows; // labels
  std::set<std::string> operations; // service call names, "plugin:window|show", ...
};

// Build settings: no endpoint means this build has no update source.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;                 // the base64 text of a minisign public-key file
  std::optional<std::string> ca_file; // none: the system's store; tests give their own
};

struct AppContext {
  std::string product_name; // also the window class and the desktop id "<product name>.desktop"
  std::string identifier;
  std::string program_name; // the windows' program name, whatever the executable is called
  std::string version;
  // The icon of every window: 32 x 32 pixels, 4 bytes a pixel (red, green, blue, alpha).
  std::array<uint8_t, 32 * 32 * 4> window_icon{};
  std::vector<WindowSpec> declared_windows; // created when the loop is ready, hidden
  std::vector<PermissionSet> permissions;
  std::vector<std::string> opener_scope; // URL patterns with a trailing '*'
  UpdaterSettings updater;
  std::string window_state_file;

  // Whether the window with this label may call this shell service.
  bool allows(std::string_view label, std::string_view operation) const;
  // Whether the opener may open this URL.
  bool url_in_scope(std::string_view url) const;
};

AppContext build_app_context();

} // namespace tsl::desktop
