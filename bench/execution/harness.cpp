/*
 * Prepares a throwaway home on disk, starts the program on it inside this process and polls its
 * main page until the widgets are there. A SeededHome has to exist before start_program, since it
 * sets the environment that leads to the records, and has to outlive the program that uses them.
 */
#include "harness.h"

#include "../program/measure.h"
#include "program/startup.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

namespace bench {

namespace fs = std::filesystem;

SeededHome::SeededHome(const std::string &widgets_json) {
  std::random_device rd;
  m_root = fs::temp_directory_path() / ("tessaline-bench-" + std::to_string(rd()));
  const std::pair<const char *, const char *> vars[] = {{"HOME", "home"},
                                                        {"XDG_DATA_HOME", "data"},
                                                        {"XDG_CONFIG_HOME", "config"},
                                                        {"XDG_CACHE_HOME", "cache"}};
  // The variables change for the whole process and keep their values after the home is removed.
  for (const auto &[name, folder] : vars) {
    fs::create_directories(m_root / folder);
    setenv(name, (m_root / folder).c_str(), 1);
  }
  const auto data = m_root / "data" / "Tessaline";
  fs::create_directories(data / "workspaces");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the program can read it.
  std::ofstream(data / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": false}})";
  std::ofstream(data / "workspaces" / "ws-bench.json")
      << R"({"id": "ws-bench", "name": "Bench", "widgets": [)" << widgets_json
      << R"(], "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1.0}, )"
         R"("createdAt": "2026-01-01T00:00:00.000Z", "updatedAt": "2026-01-01T00:00:00.000Z"})";
}

SeededHome::~SeededHome() {
  // With an error code the removal does not throw, which a destructor must not do; files that
  // cannot be removed stay behind.
  std::error_code ec;
  fs::remove_all(m_root, ec);
}

std::unique_ptr<tsl::desktop::Application> start_program(std::vector<std::string> args) {
  auto app = std::make_unique<tsl::desktop::Application>(
      tsl::program::make_builder(), tsl::program::build_config_on_thread(), std::move(args));
  // A failed start destroys the application here; otherwise the caller owns it running and ends it
  // with finish().
  if (!app->start())
    return nullptr;
  return app;
}

bool wait_for_run_mode(tsl::desktop::DesktopWindow &main, int widgets) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The class is part of the test, so widgets drawn outside run mode do not count.
  const std::string check =
      "return String(document.querySelectorAll('.widget.usage-mode').length >= " +
      std::to_string(widgets) + ");";
  while (std::chrono::steady_clock::now() < end) {
    // No script runs while the page loads, and one without window.__TESSALINE__ counts as not
    // ready.
    if (!webkit_web_view_is_loading(main.web_view()) &&
        run_js(main.web_view(), "if (!window.__TESSALINE__) return 'false'; " + check) == "true")
      return true;
    settle(100);
  }
  return false;
}

double now_s() {
  // The clock's zero is arbitrary, so only differences between two calls have a meaning.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace bench
