// Hands work to the GTK thread: the only thread that calls GTK or WebKit.
#pragma once

#include <functional>

namespace tsl::desktop {

// Runs the function on the default main context: at once when called there, else queued.
void run_on_main(std::function<void()> fn);

} // namespace tsl::desktop
