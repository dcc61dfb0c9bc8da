// The program's one tray icon: a StatusNotifierItem when the session bus has a watcher, else an
// XEmbed icon. A desktop without any tray host is normal: the icon then simply does not show.
#pragma once

#include "desktop/application.h"

namespace tsl::desktop {

// The setup step. The icon lives until the process ends; its clicks reach on_tray_icon_event.
Result<void> create_tray_icon(Application &app);

} // namespace tsl::desktop
