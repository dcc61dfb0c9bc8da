// A workspace exported from its tab's menu lands in the user's download folder without
// overwriting anything there, and importing that file through the page's file chooser adds it
// again as a new workspace.
#include "gui/dashboard_page.h"

#include "json/writer.h"
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty string, not an error, so a comparison with the
// expected text fails on it.
std::string read_text(const fs::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Answers the web view's file-chooser requests with one path, as a user picking it would.
struct ChooserAnswer {
  std::string path;
  int asked = 0;
  bool multiple = true;
  std::vector<std::string> mime_types;

  // Static so that it fits GObject's C callback; the pointer given to g_signal_connect comes back
  // as `self`. It also notes what the page asked for, which the test compares once the import is
  // done.
  static gboolean run(WebKitWebView *, WebKitFileChooserRequest *request, gpointer self) {
    auto *answer = static_cast<ChooserAnswer *>(self);
    ++answer->asked;
    answer->multiple = webkit_file_chooser_request_get_select_multiple(request);
    // WebKit returns null when the page sets no type filter, and mime_types then stays empty.
    if (const gchar *const *types = webkit_file_chooser_request_get_mime_types(request))
      for (; *types; ++types)
        answer->mime_types.emplace_back(*types);
    const gchar *files[] = {answer->path.c_str(), nullptr};
    webkit_file_chooser_request_select_files(request, files);
    // TRUE tells WebKit the request is handled, so its own file dialog does not open.
    return TRUE;
  }
};

// Keeps the order of the record. The record must hold a widgets array whose entries have string
// ids, since nothing is tested before use.
std::vector<std::string> widget_ids(const json::Value &workspace) {
  std::vector<std::string> out;
  for (const auto &w : workspace.find("widgets")->as_array())
    out.push_back(w.find("id")->as_string());
  return out;
}

TEST(DashboardExport, LandsInTheDownloadFolderBesideAnOlderFileAndImportsAsANewWorkspace) {
  PrivateHome home;
  SeedWorkspace alpha{"ws-a", "Alpha", {box("w1", 40, 40), box("w2", 200, 40)}};
  // The second widget gets a monitor action, so the later check that monitoring is off covers a
  // widget that has something to monitor.
  alpha.widgets[1].action_json = R"({"type": "monitor", "url": "http://127.0.0.1:9/", )"
                                 R"("method": "GET", "interval": 30})";
  seed_records(home.data_dir(), {alpha});
  const fs::path downloads = home.path() / "home" / "Downloads";
  fs::create_directories(downloads);
  std::ofstream(home.config_home() / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  // Takes the plain name, so the export has to move on to "workspace-ws-a (1).json". The temporary
  // stream closes at the end of the statement, which puts the text on disk before the program
  // starts.
  std::ofstream(downloads / "workspace-ws-a.json") << "an older file";

  MainPage page(home, 1);
  ASSERT_TRUE(page.ready());
  auto tab = page.rect(".tab[data-workspace-id='ws-a']");
  // Button 3 is the right button in X, which opens the tab's context menu.
  x_click(tab.centre().x, tab.centre().y, 3);
  ASSERT_TRUE(page.wait_for("document.querySelector('.context-menu') !== null"));
  auto item = page.rect_with_text(".context-menu .menu-item", "Export");
  x_click(item.centre().x, item.centre().y);

  const fs::path exported = downloads / "workspace-ws-a (1).json";
  std::optional<json::Value> record;
  // The lambda assigns and tests in one step: a file that is missing or only half written does not
  // parse and is tried again, and the record that ends the poll is the one checked below.
  ASSERT_TRUE(poll([&] { return (record = read_record(exported)).has_value(); }))
      << "nothing was saved as " << exported;
  EXPECT_EQ(read_text(downloads / "workspace-ws-a.json"), "an older file");
  // Parsing hides the layout, so the indentation is looked for in the raw text.
  EXPECT_NE(read_text(exported).find("\n  \"id\": \"ws-a\",\n"), std::string::npos)
      << "not indented by two spaces: " << read_text(exported);
  EXPECT_EQ(record->find("name")->as_string(), "Alpha");
  EXPECT_EQ(widget_ids(*record), (std::vector<std::string>{"w1", "w2"}));
  EXPECT_TRUE(page.wait_for("Array.from(document.querySelectorAll('.notification-message'))"
                            ".some((m) => m.textContent.trim() === " +
                            json::quote("Saved to " + exported.string()) + ")"))
      << "no notice says where the file went";

  ChooserAnswer answer;
  answer.path = exported.string();
  // Connected before the click on the import button, so the first request already finds its
  // answer. The handler writes into `answer`, which must stay alive while it is connected.
  gulong handler = g_signal_connect(page.window().web_view(), "run-file-chooser",
                                    G_CALLBACK(ChooserAnswer::run), &answer);
  page.set_edit_mode(true);
  page.click(".tab-import");
  ASSERT_TRUE(page.wait_for(
      "document.querySelectorAll('.workspace-tabs .tab[data-workspace-id]').length === 2"));
  g_signal_handler_disconnect(page.window().web_view(), handler);
  EXPECT_EQ(answer.asked, 1);
  EXPECT_FALSE(answer.multiple);
  EXPECT_EQ(answer.mime_types, (std::vector<std::string>{"application/json"}));

  // The import is stored under an id of its own, with new widget ids and monitoring off.
  std::optional<json::Value> imported;
  std::string imported_id;
  ASSERT_TRUE(poll([&] {
    // The new id is not known beforehand, so any readable record whose file is not ws-a's counts
    // as the import. Its file name without the extension is kept and must match the id inside the
    // record.
    for (const auto &entry : fs::directory_iterator(home.data_dir() / "workspaces"))
      if (entry.path().stem() != "ws-a" && (imported = read_record(entry.path())))
        return imported_id = entry.path().stem().string(), true;
    return false;
  })) << "the imported workspace was never stored";
  EXPECT_EQ(imported->find("id")->as_string(), imported_id);
  EXPECT_EQ(imported->find("name")->as_string(), "Alpha");
  auto ids = widget_ids(*imported);
  ASSERT_EQ(ids.size(), 2u);
  for (const auto &id : ids)
    EXPECT_TRUE(id != "w1" && id != "w2") << id;
  for (const auto &w : imported->find("widgets")->as_array())
    EXPECT_FALSE(w.find("monitoringEnabled")->as_bool());
  EXPECT_TRUE(page.wait_for("document.querySelector('.tab.active').dataset.workspaceId === " +
                            json::quote(imported_id)));
  // The exported file is left as it was.
  EXPECT_EQ(widget_ids(*read_record(exported)), (std::vector<std::string>{"w1", "w2"}));
}

} // namespace
