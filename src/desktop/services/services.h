// The shell's services, one file each. The shell's own three (events, windows, app) come with
// every builder; the program's start-up registers the others.
#pragma once

#include "desktop/services/service.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsl::desktop {

// listen, unlisten and emit: events between the pages.
std::unique_ptr<Service> event_service();
// show, hide, set_focus, is_visible: each window acts only on itself.
std::unique_ptr<Service> window_service();
// version and name.
std::unique_ptr<Service> app_service();
// Launch at login: the login entry runs our executable with `args`.
std::unique_ptr<Service> autostart_service(std::vector<std::string> args);
// URLs within the configured scope to the default handler; items revealed in their folder.
std::unique_ptr<Service> opener_service();
// The windows' geometry and visibility, restored when a window is built and saved at the end, in
// the configuration's window-state file in the data directory.
std::unique_ptr<Service> window_state_service();
// check, download and install of the configuration's update source. Install replaces
// `executable`, by default the running one.
std::unique_ptr<Service>
updater_service(std::optional<std::filesystem::path> executable = std::nullopt);

} // namespace tsl::desktop
