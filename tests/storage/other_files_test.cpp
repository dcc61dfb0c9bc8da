/*
 * Runs the theme, preference and statistics commands against a fresh data directory and compares
 * both their answers and the bytes they leave on disk. A test usually plants or saves a file,
 * sends a command through the fixture's dispatcher, then reads the file back or calls the storage
 * functions directly with the same app. The three kinds of file treat bad content differently:
 * broken themes and statistics fail the load, while preferences that do not parse read as
 * defaults. Text that is not valid UTF-8 fails the load of themes, preferences and statistics
 * alike.
 */
#include "records/fixture.h"
#include "records/preferences.h"
#include "storage/preferences_file.h"
#include "storage/stats_file.h"
#include "storage/storage_fixture.h"

#include <gmock/gmock.h>

using namespace tsl;
using namespace tsl::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Members such as shadowLg are left out on purpose, so that a stored theme shows how absent
// colours are written.
const std::string colors =
    R"({"bgPrimary":"1","bgSecondary":"2","bgTertiary":"3","bgHover":"4","textPrimary":"5",)"
    R"("textSecondary":"6","textTertiary":"7","borderColor":"8","accentPrimary":"9",)"
    R"("accentSecondary":"10","success":"11","warning":"12","error":"13","info":"14"})";

// Ends in its closing brace with nothing after it, because the save test inserts further members
// just before the last character.
const std::string required_prefs =
    R"({"autoStartMonitors":false,"showConsole":true,"checkForUpdatesAutomatically":false})";

} // namespace

// A theme list is rewritten from the known members, while the active id is stored exactly as given
// and trimmed only when it is read.
TEST_F(StorageTest, ThemesAndTheActiveIdRoundTripThroughTheirFiles) {
  EXPECT_EQ(call("load_themes").text, "[]");
  EXPECT_EQ(call("load_active_theme").text, "\"theme-light\"");
  // Loading alone has created the folder, although neither load found a file in it.
  EXPECT_TRUE(fs::is_directory(data / "themes"));
  EXPECT_EQ(call("get_themes_directory").text, json::quote((data / "themes").string()));

  EXPECT_EQ(call("save_themes", R"({"themes":[]})").text, "null");
  EXPECT_EQ(read_file(data / "themes" / "themes.json"), "[]");
  std::string theme =
      R"({"id":"t","name":"T","colors":)" + colors + R"(,"createdAt":"c","updatedAt":"u","x":1})";
  // The same theme is sent twice, and both copies must survive: ids in the list are not required
  // to be unique.
  EXPECT_EQ(call("save_themes", "{\"themes\":[" + theme + "," + theme + "]}").text, "null");
  std::string stored = read_file(data / "themes" / "themes.json");
  // The theme had no description, yet the file holds a null for it between name and colors, so
  // member order and the two-space indent are fixed too.
  EXPECT_THAT(stored,
              StartsWith("[\n  {\n    \"id\": \"t\",\n    \"name\": \"T\",\n    \"description\": "
                         "null,\n    \"colors\": {\n      \"bgPrimary\": \"1\","));
  EXPECT_THAT(stored, HasSubstr("\"shadowLg\": null\n    },\n    \"isBuiltIn\": null,"));
  auto loaded = call("load_themes");
  EXPECT_EQ(json::parse(loaded.text)->as_array().size(), 2u);
  EXPECT_THAT(loaded.text, ::testing::Not(HasSubstr("\"x\"")));

  struct Case {
    std::string stored;
    std::string answer;
  };
  // Trimming follows Unicode white space: the ideographic space and the no-break space go, but a
  // byte order mark is not white space and stays. A file of blanks gives an empty id, not the
  // theme-light that a missing file gives.
  const Case cases[] = {{"theme-dark\r\n", "\"theme-dark\""},
                        {"   ", "\"\""},
                        {"\xE3\x80\x80 id\xC2\xA0\t", "\"id\""},
                        {"\xEF\xBB\xBFtheme-dark", "\"\xEF\xBB\xBFtheme-dark\""}};
  for (const auto &c : cases) {
    put_file(data / "themes" / "active-theme.txt", c.stored);
    EXPECT_EQ(call("load_active_theme").text, c.answer);
  }
  EXPECT_EQ(call("save_active_theme", R"({"themeId":" spaced "})").text, "null");
  EXPECT_EQ(read_file(data / "themes" / "active-theme.txt"), " spaced ");
  EXPECT_EQ(call("load_active_theme").text, "\"spaced\"");
}

TEST_F(StorageTest, UnreadableOrBrokenThemeFilesFailTheLoad) {
  // The byte FF never occurs in UTF-8, so this fails as a read error before any parsing starts.
  put_file(data / "themes" / "themes.json", "[\xFF]");
  EXPECT_EQ(call("load_themes").text,
            "Failed to read themes file: stream did not contain valid UTF-8");
  // A missing member is noticed only when its object closes: column 54 is the inner closing brace,
  // after 53 characters.
  put_file(data / "themes" / "themes.json",
           R"([{"id":"t","name":"T","createdAt":"c","updatedAt":"u"}])");
  EXPECT_EQ(call("load_themes").text,
            "Failed to parse themes: missing field `colors` at line 1 column 54");
  put_file(data / "themes" / "themes.json", "\xEF\xBB\xBF[]");
  EXPECT_THAT(call("load_themes").text, StartsWith("Failed to parse themes: "));
  fs::remove(data / "themes" / "active-theme.txt");
  // A directory of that name can be opened but not read, and this must be an error rather than the
  // default given for a missing file.
  fs::create_directories(data / "themes" / "active-theme.txt");
  EXPECT_EQ(call("load_active_theme").text,
            "Failed to read active theme file: Is a directory (os error 21)");
}

TEST_F(StorageTest, PreferencesFillDefaultsAndUnparsableFilesReadAsDefaults) {
  // The fixture is parsed and written again in compact form because the answers are compact and
  // are compared as text.
  std::string defaults_compact =
      json::write(*json::parse(fixture("preferences-default.json")), json::Writer::Style::Compact);
  EXPECT_EQ(call("load_preferences").text, defaults_compact);
  EXPECT_TRUE(fs::is_directory(data));
  // Loading creates the data directory but does not write the defaults into it.
  EXPECT_FALSE(fs::exists(data / "preferences.json"));

  // Each text breaks one rule: members missing, null for the anchor object, a leading byte order
  // mark, trailing text, a bare null, an empty file, a repeated key. One fault discards the whole
  // record, so the valid members beside it do not survive.
  for (
      const std::string &unparsable : std::vector<std::string>{
          "{}",
          "{\"autoStartMonitors\":true,\"showConsole\":true,"
          "\"checkForUpdatesAutomatically\":true,\"anchor\":null}",
          "\xEF\xBB\xBF" + required_prefs, required_prefs + "x", "null", "",
          R"({"autoStartMonitors":true,"autoStartMonitors":true,"showConsole":true,"checkForUpdatesAutomatically":true})"}) {
    put_file(data / "preferences.json", unparsable);
    EXPECT_EQ(call("load_preferences").text, defaults_compact) << unparsable;
    // The rejected text stays on disk, so a user's damaged file can still be repaired by hand.
    EXPECT_EQ(read_file(data / "preferences.json"), unparsable);
  }

  put_file(data / "preferences.json", "{\"x\":\"\xFF\"}");
  EXPECT_EQ(call("load_preferences").text,
            "Failed to read preferences file: stream did not contain valid UTF-8");
  // The direct call fails as the command does, while the anchor geometry read from the same file
  // still gives usable values.
  EXPECT_FALSE(storage::load_preferences(app).ok());
  // The anchor commands fall back to the defaults.
  EXPECT_EQ(storage::load_anchor_geometry(app),
            (records::AnchorGeometry{0.9, 30.0, 3.0, records::AnchorEdge::Top}));
}

TEST_F(StorageTest, SavingPreferencesStoresTheWholeRecordWithDefaults) {
  // The leniency of loading does not extend to saving: the incomplete record is refused as an
  // argument and no file appears.
  auto refused =
      call("save_preferences",
           R"({"preferences":{"autoStartMonitors":true,"checkForUpdatesAutomatically":true}})");
  EXPECT_EQ(
      refused.text,
      "invalid args `preferences` for command `save_preferences`: missing field `showConsole`");
  EXPECT_FALSE(fs::exists(data / "preferences.json"));

  std::string prefs = required_prefs;
  // The anchor gives only two of its members, so the stored file must show the others filled in,
  // such as positionPercent at 0.9. The whole number 30 comes back as 30.0, and the last member is
  // not stored.
  prefs.insert(prefs.size() - 1,
               R"(,"anchor":{"edge":"right","width":30},"historyMaxOutputLines":25)");
  EXPECT_EQ(call("save_preferences", "{\"preferences\":" + prefs + "}").text, "null");
  std::string stored = read_file(data / "preferences.json");
  EXPECT_THAT(stored, HasSubstr("\"edge\": \"right\",\n    \"positionPercent\": 0.9,"));
  EXPECT_THAT(stored, HasSubstr("\"width\": 30.0,"));
  EXPECT_THAT(stored, HasSubstr("\"workspacesOrder\": [],"));
  EXPECT_THAT(stored, ::testing::Not(HasSubstr("historyMaxOutputLines")));
  EXPECT_EQ(storage::load_anchor_geometry(app).edge, records::AnchorEdge::Right);

  records::UserPreferences p = *storage::load_preferences(app);
  EXPECT_FALSE(p.autoStartMonitors);
  // A quarter has an exact binary form; the comparison below covers the whole record, not just
  // this field.
  p.anchor.positionPercent = 0.25;
  ASSERT_TRUE(storage::write_preferences(app, p).ok());
  EXPECT_EQ(*storage::load_preferences(app), p);
}

// A click without monitoring raises nb, one with monitoring raises nbMonitor, and the first click
// on an unknown widget adds its entry.
TEST_F(StorageTest, StatisticsCountClicksInTheFile) {
  auto fresh = call("load_stats");
  // Only the beginning is compared because lastUpdated holds the current time.
  EXPECT_THAT(
      fresh.text,
      StartsWith(
          R"({"widgets":[],"app":{"nbLaunch":0,"nbMaximize":0},"version":1,"lastUpdated":")"));
  EXPECT_FALSE(fs::exists(data / "stats.json"));
  EXPECT_EQ(call("get_stats_file_path").text, json::quote((data / "stats.json").string()));

  EXPECT_EQ(call("increment_widget_click", R"({"widgetId":"a","isMonitoring":false})").text,
            "null");
  auto first = *storage::read_stats(app);
  ASSERT_EQ(first.widgets.size(), 1u);
  EXPECT_EQ(first.widgets[0].start, first.widgets[0].last);
  EXPECT_EQ(first.widgets[0].nb, 1u);
  EXPECT_EQ(first.widgets[0].nbMonitor, 0u);

  call("increment_widget_click", R"({"widgetId":"a","isMonitoring":true})");
  call("increment_widget_click", R"({"widgetId":"b","isMonitoring":true})");
  auto after = *storage::read_stats(app);
  ASSERT_EQ(after.widgets.size(), 2u);
  // The second click on the same widget keeps its start; nb stays at 1 and nbMonitor goes from 0
  // to 1.
  EXPECT_EQ(after.widgets[0].start, first.widgets[0].start);
  EXPECT_EQ(after.widgets[0].nb, 1u);
  EXPECT_EQ(after.widgets[0].nbMonitor, 1u);
  EXPECT_EQ(after.widgets[1].widgetId, "b");
  EXPECT_EQ(after.widgets[1].nbMonitor, 1u);
  // Equality is allowed, since the file and its newest entry may carry the same time.
  EXPECT_GE(after.lastUpdated, after.widgets[1].last);
}

TEST_F(StorageTest, ACounterAtItsLimitStaysThereInsteadOfWrapping) {
  // 4294967295 is the largest value of 32 unsigned bits; one more would wrap to 0. The text is
  // compact and in stored member order, so the load can be compared with it directly.
  std::string stats =
      R"({"widgets":[{"widgetId":"a","start":"s","last":"l","nb":4294967295,"nbMonitor":7}],"app":{"nbLaunch":1,"nbMaximize":2},"version":1,"lastUpdated":"t"})";
  EXPECT_EQ(call("save_stats", "{\"stats\":" + stats + "}").text, "null");
  EXPECT_EQ(
      read_file(data / "stats.json"),
      "{\n  \"widgets\": [\n    {\n      \"widgetId\": \"a\",\n      \"start\": \"s\",\n"
      "      \"last\": \"l\",\n      \"nb\": 4294967295,\n      \"nbMonitor\": 7\n    }\n  ],\n"
      "  \"app\": {\n    \"nbLaunch\": 1,\n    \"nbMaximize\": 2\n  },\n  \"version\": 1,\n"
      "  \"lastUpdated\": \"t\"\n}");
  EXPECT_EQ(call("load_stats").text, stats);
  call("increment_widget_click", R"({"widgetId":"a","isMonitoring":false})");
  auto counted = *storage::read_stats(app);
  EXPECT_EQ(counted.widgets[0].nb, 4294967295u);
  EXPECT_EQ(counted.widgets[0].nbMonitor, 7u);
  EXPECT_EQ(counted.app, (records::AppStats{1, 2}));
}

// A count has to read the file before it can add to it, so it reports the same fault as a load and
// writes nothing.
TEST_F(StorageTest, BrokenStatisticsFilesFailAndAreNotOverwrittenByACount) {
  struct Case {
    std::string stored;
    std::string fault;
  };
  // The columns point at the end of the offending value: 24 is the last letter of null, 58 the
  // digit of -1. The second text also lacks app, but the parser meets the negative count first. An
  // empty file is a parse fault here, unlike a missing one, which gives fresh statistics.
  const Case cases[] = {
      {R"({"widgets":[],"app":null,"version":1,"lastUpdated":"t"})",
       "Failed to parse stats: invalid type: null, expected struct AppStats at line 1 column 24"},
      {R"({"widgets":[{"widgetId":"a","start":"s","last":"l","nb":-1,"nbMonitor":0}],"version":1,"lastUpdated":"t"})",
       "Failed to parse stats: invalid value: integer `-1`, expected u32 at line 1 column 58"},
      {"", "Failed to parse stats: EOF while parsing a value at line 1 column 0"},
      {"\xFF", "Failed to read stats file: stream did not contain valid UTF-8"},
  };
  for (const auto &c : cases) {
    put_file(data / "stats.json", c.stored);
    EXPECT_EQ(call("load_stats").text, c.fault);
    EXPECT_EQ(call("increment_widget_click", R"({"widgetId":"a","isMonitoring":false})").text,
              c.fault);
    // Had the count started from empty statistics instead, the stored text would have been
    // replaced here.
    EXPECT_EQ(read_file(data / "stats.json"), c.stored);
  }
}
