// A record file that cannot be read or parsed is set aside, never destroyed, by the save that
// replaces it. Root reads a file of mode 000, so the unreadable cases are a folder in the file's
// place and bytes that are not UTF-8.
#include "storage/storage_fixture.h"

#include <gmock/gmock.h>

#include <regex>

using namespace tsl;
using namespace tsl::testing;

namespace {

const std::string colors =
    R"({"bgPrimary":"1","bgSecondary":"2","bgTertiary":"3","bgHover":"4","textPrimary":"5",)"
    R"("textSecondary":"6","textTertiary":"7","borderColor":"8","accentPrimary":"9",)"
    R"("accentSecondary":"10","success":"11","warning":"12","error":"13","info":"14"})";

// The kept copies of a file beside it, oldest name first.
std::vector<fs::path> kept_copies(const fs::path &file) {
  const std::regex form(std::regex_replace(file.filename().string(), std::regex(R"([.])"), "\\.") +
                        R"(\.unreadable-[0-9]{8}T[0-9]{6}Z(-[0-9]+)?)");
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(file.parent_path()))
    if (std::regex_match(e.path().filename().string(), form))
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// A bad file's content, or "<dir>" with the file inside the folder put in its place.
std::string content_of(const fs::path &p) {
  return fs::is_directory(p) ? "<dir>" + read_file(p / "inside") : read_file(p);
}

} // namespace

TEST_F(StorageTest, ASaveSetsAnUnreadableRecordFileAsideAndKeepsEveryEarlierCopy) {
  struct Kind {
    std::string command, args;
    fs::path file;
  };
  const std::string workspace =
      R"({"id":"w","name":"n","widgets":[],"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})";
  const std::string tpl =
      R"({"id":"t","slug":"s","name":"T","appearance":{"color":"c","backgroundColor":"b"},)"
      R"("action":{"type":"none"},"createdAt":"c","updatedAt":"u"})";
  const Kind kinds[] = {
      {"save_preferences",
       R"({"preferences":{"autoStartMonitors":false,"showConsole":true,"checkForUpdatesAutomatically":false}})",
       data / "preferences.json"},
      {"save_stats",
       R"({"stats":{"widgets":[],"app":{"nbLaunch":1,"nbMaximize":0},"version":1,"lastUpdated":"t"}})",
       data / "stats.json"},
      {"save_themes",
       R"({"themes":[{"id":"t","name":"T","colors":)" + colors +
           R"(,"createdAt":"c","updatedAt":"u"}]})",
       data / "themes" / "themes.json"},
      {"save_workspace", "{\"workspace\":" + workspace + "}", data / "workspaces" / "w.json"},
      {"save_template", "{\"template\":" + tpl + "}", data / "templates" / "t.json"},
  };
  // One bad byte, a folder, bytes that are not UTF-8, an empty file.
  const std::string bad[] = {"{\"autoStartMonitors\":false,\"showConsole\":true}x", "<dir>",
                             "{\"name\":\"caf\xE9\"}", ""};
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.command);
    std::vector<std::string> kept;
    for (const auto &b : bad) {
      fs::create_directories(k.file.parent_path());
      fs::remove(k.file); // the record the last save wrote
      if (b == "<dir>")
        put_file(k.file / "inside", "notes");
      else
        put_file(k.file, b);
      kept.push_back(b == "<dir>" ? "<dir>notes" : b);

      ::testing::internal::CaptureStderr();
      auto saved = call(k.command, k.args);
      std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(saved.text, "null") << b;
      EXPECT_TRUE(fs::is_regular_file(k.file));
      auto copies = kept_copies(k.file);
      ASSERT_EQ(copies.size(), kept.size()) << b;
      std::vector<std::string> contents;
      for (const auto &c : copies)
        contents.push_back(content_of(c));
      std::sort(contents.begin(), contents.end());
      auto expected = kept;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(contents, expected);
      EXPECT_THAT(said, ::testing::HasSubstr(k.file.string()));
      EXPECT_THAT(said, ::testing::HasSubstr(".unreadable-"));
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // A readable record is replaced as before, and the kept copies stay.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(call(k.command, k.args).text, "null");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(kept_copies(k.file).size(), std::size(bad));
  }
  // The listings read only ".json" files: the kept copies are not records.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("load_workspaces").text.find("\"id\":\"w\""), 2u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(StorageTest, TheKeptCopyOfAFileWithALongNameStillFits) {
  const std::string id(250, 'i');
  auto file = data / "workspaces" / (id + ".json");
  put_file(file, "\xFF");
  const std::string workspace = R"({"id":")" + id +
                                R"(","name":"n","widgets":[],"layout":{"type":"grid"},)"
                                R"("createdAt":"c","updatedAt":"u"})";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("save_workspace", "{\"workspace\":" + workspace + "}").text, "null");
  ::testing::internal::GetCapturedStderr();
  int copies = 0;
  for (const auto &e : fs::directory_iterator(file.parent_path())) {
    auto name = e.path().filename().string();
    if (name.find(".unreadable-") != std::string::npos) {
      ++copies;
      EXPECT_LE(name.size(), 255u);
      EXPECT_EQ(read_file(e.path()), "\xFF");
    }
  }
  EXPECT_EQ(copies, 1);
}

TEST_F(StorageTest, AnActiveThemeFileThatIsNotTextIsSetAsideBeforeASaveReplacesIt) {
  const fs::path file = data / "themes" / "active-theme.txt";
  struct Case {
    std::string stored; // "<dir>": a folder with a file inside in its place
    bool kept;
  };
  // Any UTF-8 text is a theme id as the load reads it, so only what is not text is kept.
  const Case cases[] = {{"\xFF", true},        {"<dir>", true}, {"theme-\xE9", true},
                        {"theme-dark", false}, {"", false},     {" {x\n", false}};
  std::size_t kept = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    fs::remove(file); // the id the last save wrote
    if (c.stored == "<dir>")
      put_file(file / "inside", "notes");
    else
      put_file(file, c.stored);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(call("save_active_theme", R"({"themeId":"theme-light"})").text, "null");
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(file), "theme-light");
    kept += c.kept;
    auto copies = kept_copies(file);
    ASSERT_EQ(copies.size(), kept);
    if (!c.kept) {
      EXPECT_EQ(said, "");
      continue;
    }
    std::vector<std::string> contents;
    for (const auto &copy : copies)
      contents.push_back(content_of(copy));
    EXPECT_THAT(contents, ::testing::Contains(c.stored == "<dir>" ? "<dir>notes" : c.stored));
    EXPECT_THAT(said, ::testing::HasSubstr(file.string()));
    EXPECT_THAT(said, ::testing::HasSubstr(".unreadable-"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}
