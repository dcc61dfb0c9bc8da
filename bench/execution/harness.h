// What the execution benchmarks share: a private home seeded with records, the real program
// started in process, and waits on its main page.
#pragma once

#include "desktop/application.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// HOME and the XDG folders in a fresh temporary folder, removed at the end; preferences of a
// program that has started before (no examples, no anchor bar, no update check) and one
// workspace "Bench" holding the given widgets (JSON objects, comma-separated).
class SeededHome {
public:
  explicit SeededHome(const std::string &widgets_json);
  ~SeededHome();
  SeededHome(const SeededHome &) = delete;
  SeededHome &operator=(const SeededHome &) = delete;

private:
  std::filesystem::path m_root;
};

// The program as main.cpp starts it, with these arguments; none when it did not start.
std::unique_ptr<tsl::desktop::Application> start_program(std::vector<std::string> args);

// Waits until the main page has drawn the widgets of the seeded workspace in run mode.
bool wait_for_run_mode(tsl::desktop::DesktopWindow &main, int widgets);

// Seconds on a steady clock.
double now_s();

} // namespace bench
