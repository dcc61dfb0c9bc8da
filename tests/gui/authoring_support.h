// What the authoring tests share: a returning user's records, the record files read back, and
// the real program over them with its main page ready for the pointer and the keyboard.
#pragma once

#include "gui/authoring_gtk_dialogs.h"
#include "gui/authoring_page_driver.h"
#include "gui/gui_support.h"

#include "json/value.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tsl::gui::authoring {

// A returning user's data folder: no first start (no examples), no anchor bar, every help tip
// already seen, and one empty workspace with the given id (the page opens it in edit mode).
void seed_returning_user(const PrivateHome &home, const std::string &workspace_id);

// A record file as parsed JSON, or none while it is missing or does not parse yet.
std::optional<json::Value> read_record(const std::filesystem::path &file);
// The records of one folder (files ending in .json), parsed; those that do not parse are left out.
std::vector<json::Value> read_records(const std::filesystem::path &dir);
// A text member of a record, "<none>" when it is absent or not text.
std::string text_of(const json::Value &record, const std::string &key);

// The real program over a returning user's data, its main page shown and ready for input.
class AuthoringTest : public ::testing::Test {
protected:
  static constexpr const char *workspace_id = "ws-authoring";
  PrivateHome home;
  std::unique_ptr<desktop::Application> app;
  desktop::DesktopWindow *main = nullptr;
  std::optional<PageDriver> page;

  // Seeds the returning user's data; each test then seeds what else it needs and starts.
  void SetUp() override;
  // Starts the program over the home and waits until the canvas shows the workspace.
  void start();
  // Ends the program and starts it again, as a user who quits and comes back.
  void restart();
  std::filesystem::path workspace_file() const {
    return home.data_dir() / "workspaces" / (std::string(workspace_id) + ".json");
  }
  // The widgets of the workspace file as it is now.
  std::optional<json::Value::Array> stored_widgets() const;
  // Waits until the workspace file holds `count` widgets and gives them.
  std::optional<json::Value::Array> wait_for_widgets(size_t count) const;
};

} // namespace tsl::gui::authoring
