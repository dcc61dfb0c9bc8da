// The storage commands of the dispatcher: workspaces, templates, themes, preferences, statistics.
#pragma once

#include "commands/dispatcher.h"

#include <vector>

namespace tsl::storage {

// The 21 storage commands, all run synchronously on the event-loop thread.
std::vector<commands::Command> commands();

} // namespace tsl::storage
