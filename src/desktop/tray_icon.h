// The program's one tray icon: a StatusNotifierItem, exported from the start and shown by
// whichever host's watcher comes, and an XEmbed icon while no watcher holds the item. A desktop
// without any tray host is normal: the icon then simply does not show.
#pragma once

#include "desktop/application.h"

namespace tsl::desktop {

// The setup step. The icon lives until the application finishes; its clicks reach
// on_tray_icon_event.
Result<void> create_tray_icon(Application &app);

} // namespace tsl::desktop
