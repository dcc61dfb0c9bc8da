// The start-up steps that follow the creation of "main", in their order: "--autostart", the tray
// icon, the anchor bar. The first error ends the start.
#pragma once

#include "core/app.h"
#include "core/result.h"

#include <functional>
#include <string>
#include <vector>

namespace tsl::anchor {

// With the whole argument "--autostart" anywhere in args, "main" leaves the taskbar and hides;
// either request may fail without consequence.
void apply_autostart(App &app, const std::vector<std::string> &args);

// The three steps; create_tray_icon builds the icon (a desktop without a tray host is no error).
Result<void> setup(App &app, const std::vector<std::string> &args,
                   const std::function<Result<void>()> &create_tray_icon);

} // namespace tsl::anchor
