/*
 * Checks event names and window labels, and derives the data directory from the user's
 * environment; failures come back as error texts.
 */
#include "core/app.h"

#include "core/xdg_home.h"

namespace tsl {

Result<void> check_event_name(std::string_view name) {
  bool ok = !name.empty();
  for (char c : name) {
    // Tested byte by byte, so non-ASCII letters are refused.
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
  // Labels share the event-name rule, but its error is replaced by one about labels.
  if (!check_event_name(label))
    return fail("invalid window label: " + std::string(label));
  if (taken)
    return fail("a window with label `" + std::string(label) + "` already exists");
  return {};
}

Result<std::filesystem::path> application_data_directory() {
  // With XDG_DATA_HOME=/data the result is /data/Tessaline.
  auto data_home = xdg_home(XdgHome::Data);
  if (!data_home)
    return std::move(data_home).take_error();
  return *data_home / "Tessaline";
}

} // namespace tsl
