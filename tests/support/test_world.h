// The world every test process runs in, made before its first test: HOME, TMPDIR and the XDG
// folders in a fresh temporary folder; PATH holding only the test's stand-ins and links to the
// few system tools tests name; XDG_DATA_DIRS and XDG_CONFIG_DIRS of its own; no BROWSER, proxy
// or desktop name from the machine. Whatever else is installed, a test reaches only these.
#pragma once

#include <filesystem>

namespace tsl::testing {

struct TestWorld {
  std::filesystem::path root; // removed with everything in it when the process ends
  std::filesystem::path home, data_home, config_home, cache_home, tmp;
  std::filesystem::path standins;   // first on PATH: the test's own stand-in programs go here
  std::filesystem::path tools;      // the rest of PATH: links to the system tools tests name
  std::filesystem::path data_dir;   // the only XDG_DATA_DIRS entry
  std::filesystem::path config_dir; // the only XDG_CONFIG_DIRS entry
};

// Made at the first call (the test runner's main calls it before anything else).
const TestWorld &test_world();

// Links what GTK needs of the system's data folders into the world's XDG_DATA_DIRS entry: the
// compiled GSettings schemas, the MIME database and the icon themes. Call before GTK starts.
void share_gui_data();

} // namespace tsl::testing
