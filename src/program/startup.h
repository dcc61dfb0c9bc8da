// The program's start-up on the desktop shell: the registrations in their order, the
// configuration built on a thread of its own, and the setup hook's steps. Needs a display.
#pragma once

#include "desktop/application.h"

#include <string>
#include <vector>

namespace tsl::program {

using desktop::AppContext;
using desktop::Application;
using desktop::Builder;

// A new invoke key (the builder brings the shell's own services) and the registrations, in order:
// launch at login, the updater, the window state, the opener, the dispatcher, launch at login
// again with "--autostart" (replacing the first), the setup hook.
Builder make_builder();

// build_app_context on a thread with an 8 MiB stack; failing to start it ends the process.
AppContext build_config_on_thread();

// The setup hook: its steps in order, each able to fail the start.
struct SetupStep {
  const char *name;
  Result<void> (*run)(Application &);
};
const std::vector<SetupStep> &setup_steps();
Result<void> setup(Application &app);

// The program: start-up and the loop; the process's exit code.
int run(int argc, char **argv);

} // namespace tsl::program
