#include "core/app.h"

#include <cstdlib>

namespace tsl {

Result<void> check_event_name(std::string_view name) {
  bool ok = !name.empty();
  for (char c : name) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '/' || c == ':' || c == '_';
    ok = ok && allowed;
  }
  if (!ok)
    return fail("only alphanumeric, '-', '/', ':', '_' permitted for event names: " +
                std::string(name));
  return {};
}

Result<void> check_new_window_label(std::string_view label, bool taken) {
  if (!check_event_name(label))
    return fail("invalid window label: " + std::string(label));
  if (taken)
    return fail("a window with label `" + std::string(label) + "` already exists");
  return {};
}

Result<std::filesystem::path> application_data_directory() {
  // Relative values are invalid for XDG variables and are ignored, as the XDG rules say.
  const char *data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/')
    return std::filesystem::path(data_home) / "Tessaline";
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/')
    return std::filesystem::path(home) / ".local" / "share" / "Tessaline";
  return fail("unknown path");
}

} // namespace tsl
