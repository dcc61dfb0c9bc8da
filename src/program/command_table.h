// The program's composition of commands: every command the pages may call, in one table for the
// dispatcher. Display-free, so the core-only builds hold it too.
#pragma once

#include "commands/dispatcher.h"

#include <vector>

namespace tsl::program {

std::vector<commands::Command> command_table();

} // namespace tsl::program
