// The opener: URLs within the configured scope go to the system's default handler; an item is
// revealed in its folder through the desktop's file manager.
#pragma once

#include "core/result.h"
#include "desktop/config.h"

#include <string>

namespace tsl::desktop {

Result<void> open_url(const AppContext &config, const std::string &url);
Result<void> reveal_item_in_dir(const std::string &path);

} // namespace tsl::desktop
