/*
 * Reads and writes the template, preferences, stats and theme records and formats clock ticks,
 * comparing complete texts. Records are accepted as objects and, for templates and stats, also as
 * arrays in member order. Fault texts include the column where reading stopped: the end of the
 * offending value, or the closing bracket when something is missing. A changed input string
 * therefore needs its columns counted again.
 */
#include "records/fixture.h"
#include "records/now_iso8601.h"
#include "records/preferences.h"
#include "records/stats.h"
#include "records/theme.h"
#include "records/widget_template.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::records;
using tsl::testing::fixture;

TEST(TemplateRecord, ExampleTemplateReadsAndWritesBackByteForByte) {
  std::string text = fixture("001-template-title.json");
  auto t = read_widget_template(text);
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_EQ(t->appearance.width, 240u);
  EXPECT_EQ(t->action, WidgetAction{});
  // The whole file is compared, so member order, indentation and number form must all survive the
  // round trip. The same record must also give the compact fixture.
  EXPECT_EQ(write_widget_template_pretty(*t), text);
  EXPECT_EQ(write_widget_template_compact(*t), fixture("001-template-title.compact.json"));
}

TEST(TemplateRecord, ActionIsRequiredAndTheArrayFormHasTenMembers) {
  // These 35 characters count towards the columns below. The object up to here is 80 long, so the
  // null action ends at column 94, and without an action the closing brace is at 113.
  const std::string ap = R"({"color":"c","backgroundColor":"b"})";
  EXPECT_EQ(read_widget_template(R"({"id":"i","slug":"s","name":"n","appearance":)" + ap +
                                 R"(,"createdAt":"c","updatedAt":"u"})")
                .error(),
            "missing field `action` at line 1 column 113");
  EXPECT_EQ(read_widget_template(R"({"id":"i","slug":"s","name":"n","appearance":)" + ap +
                                 R"(,"action":null,"createdAt":"c","updatedAt":"u"})")
                .error(),
            "invalid type: null, expected internally tagged enum WidgetAction at line 1 column 94");
  // In the array form optional members cannot be left out: null holds the place of each absent
  // one, and nine elements are refused even though only the last is missing.
  auto array =
      read_widget_template(R"(["i","s","n",null,)" + ap + R"(,{"type":"none"},null,[],"c","u"])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->tags, std::vector<std::string>{});
  EXPECT_EQ(
      read_widget_template(R"(["i","s","n",null,)" + ap + R"(,{"type":"none"},null,[],"c"])")
          .error(),
      "invalid length 9, expected struct WidgetTemplate with 10 elements at line 1 column 82");
  // The index counts from zero in the same order as the array form, so createdAt, the ninth of
  // ten, is 8. An unknown name gives no index.
  EXPECT_EQ(widget_template_field_index("createdAt"), 8u);
  EXPECT_EQ(widget_template_field_index("isBuiltIn"), std::nullopt);
}

TEST(PreferencesRecord, AbsentMembersTakeTheirDefaults) {
  std::string defaults = fixture("preferences-default.json");
  EXPECT_EQ(write_preferences_pretty(UserPreferences{}), defaults);
  ASSERT_TRUE(read_user_preferences(defaults).ok());
  EXPECT_EQ(*read_user_preferences(defaults), UserPreferences{});

  // The anchor is given only in part, and its other members take their own defaults. The width of
  // 30 and the 25 history lines equal the defaults, which is why the expected record does not set
  // them.
  auto three = read_user_preferences(
      R"({"autoStartMonitors":false,"showConsole":true,"checkForUpdatesAutomatically":false,"anchor":{"edge":"left","width":30},"historyMaxOutputLines":25})");
  ASSERT_TRUE(three.ok()) << three.error();
  UserPreferences expected;
  expected.autoStartMonitors = false;
  expected.showConsole = true;
  expected.checkForUpdatesAutomatically = false;
  expected.anchor.edge = "left";
  EXPECT_EQ(*three, expected);
  // The width was read as the integer 30 but is written as 30.0, since it is held as a floating
  // point number.
  EXPECT_NE(
      write_preferences_compact(*three).find(
          R"("anchor":{"show":true,"edge":"left","positionPercent":0.9,"color":"","width":30.0,"height":3.0})"),
      std::string::npos);
}

TEST(PreferencesRecord, RequiredMembersAndNullsAreFaults) {
  struct Case {
    std::string text;
    std::string fault;
  };
  // A default stands in only for an absent member: null for anchor or firstLaunch is still a
  // fault. When several required members are missing, as in {}, only autoStartMonitors is named.
  const Case cases[] = {
      {"{}", "missing field `autoStartMonitors` at line 1 column 2"},
      {R"({"checkForUpdatesAutomatically":true,"autoStartMonitors":true})",
       "missing field `showConsole` at line 1 column 62"},
      {R"({"autoStartMonitors":true,"showConsole":true,"checkForUpdatesAutomatically":true,"anchor":null})",
       "invalid type: null, expected struct AnchorPreferences at line 1 column 94"},
      {R"({"autoStartMonitors":true,"showConsole":true,"checkForUpdatesAutomatically":true,"firstLaunch":null})",
       "invalid type: null, expected a boolean at line 1 column 99"},
      {R"({"autoStartMonitors":true,"showConsole":true,"checkForUpdatesAutomatically":true,"workspacesOrder":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 101"},
      {"true", "invalid type: boolean `true`, expected struct UserPreferences at line 1 column 4"},
  };
  for (const auto &c : cases) {
    auto p = read_user_preferences(c.text);
    ASSERT_FALSE(p.ok()) << c.text;
    EXPECT_EQ(p.error(), c.fault) << c.text;
  }
  // lastUpdateCheck is optional, so unlike the members above it accepts null.
  auto null_check = read_user_preferences(
      R"({"autoStartMonitors":true,"showConsole":true,"checkForUpdatesAutomatically":true,"lastUpdateCheck":null})");
  EXPECT_TRUE(null_check.ok());
}

TEST(PreferencesRecord, AnchorEdgeIsReadExactly) {
  struct Case {
    const char *edge;
    AnchorEdge expected;
  };
  // Only the exact lower-case spellings count. Another case, a stray space, an empty string or an
  // unknown word gives Top and no fault.
  const Case cases[] = {
      {"bottom", AnchorEdge::Bottom}, {"left", AnchorEdge::Left}, {"right", AnchorEdge::Right},
      {"top", AnchorEdge::Top},       {"Right", AnchorEdge::Top}, {"right ", AnchorEdge::Top},
      {" left", AnchorEdge::Top},     {"", AnchorEdge::Top},      {"center", AnchorEdge::Top}};
  for (const auto &c : cases) {
    AnchorPreferences anchor;
    anchor.edge = c.edge;
    anchor.positionPercent = 0.25;
    anchor.width = 12.5;
    anchor.height = 4;
    AnchorGeometry g = parse_anchor_edge(anchor);
    EXPECT_EQ(g.edge, c.expected) << c.edge;
    // The numbers are passed through unchanged whatever the edge, even when the edge text was not
    // recognised.
    EXPECT_EQ(g, (AnchorGeometry{0.25, 12.5, 4.0, c.expected}));
  }
  EXPECT_EQ(anchor_edge_name(AnchorEdge::Bottom), "Bottom");
}

TEST(StatsRecord, AppDefaultsToZeroButNullIsAFault) {
  auto no_app = read_stats_data(R"({"widgets":[],"version":1,"lastUpdated":"t"})");
  ASSERT_TRUE(no_app.ok()) << no_app.error();
  EXPECT_EQ(no_app->app, (AppStats{0, 0}));
  EXPECT_EQ(write_stats_data_compact(*no_app),
            R"({"widgets":[],"app":{"nbLaunch":0,"nbMaximize":0},"version":1,"lastUpdated":"t"})");
  // Absent and null differ here: without the member the counters start at zero, with null the read
  // fails at the end of the null, column 24.
  EXPECT_EQ(read_stats_data(R"({"widgets":[],"app":null,"version":1,"lastUpdated":"t"})").error(),
            "invalid type: null, expected struct AppStats at line 1 column 24");
  // A widget's missing member is reported at that widget's own closing brace, column 58, not at
  // the end of the text.
  EXPECT_EQ(
      read_stats_data(
          R"({"widgets":[{"widgetId":"a","start":"s","last":"l","nb":1}],"version":1,"lastUpdated":"t"})")
          .error(),
      "missing field `nbMonitor` at line 1 column 58");
  EXPECT_EQ(read_stats_data(R"({"widgets":[],"version":1})").error(),
            "missing field `lastUpdated` at line 1 column 26");
  EXPECT_EQ(read_stats_data(R"([[],[1,2],1])").error(),
            "invalid length 3, expected struct StatsData with 4 elements at line 1 column 12");
  // The array form nests: widgets, app, version and lastUpdated, with each widget and the app
  // counters as arrays too. 4294967295 is the largest 32-bit unsigned value and must not wrap.
  auto array = read_stats_data(R"([[["a","s","l",4294967295,0]],[1,2],1,"t"])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->widgets[0].nb, 4294967295u);

  StatsData fresh = new_stats_data();
  EXPECT_TRUE(fresh.widgets.empty());
  EXPECT_EQ(fresh.version, 1u);
  // The length of a full timestamp: ten for the date, one for the T, twelve for the time with
  // milliseconds and one for the Z.
  EXPECT_EQ(fresh.lastUpdated.size(), 24u);
}

TEST(ThemeRecord, ListReadsWithOptionalSlotsAsNullAndRefusesMissingColours) {
  const std::string colors =
      R"({"bgPrimary":"1","bgSecondary":"2","bgTertiary":"3","bgHover":"4","textPrimary":"5",)"
      R"("textSecondary":"6","textTertiary":"7","borderColor":"8","accentPrimary":"9",)"
      R"("accentSecondary":"10","success":"11","warning":"12","error":"13","info":"14"})";
  // The unknown member extra is skipped without a fault and is gone when the theme is written
  // again.
  auto themes = read_themes(R"([{"id":"t","name":"T","colors":)" + colors +
                            R"(,"createdAt":"c","updatedAt":"u","extra":1}])");
  ASSERT_TRUE(themes.ok()) << themes.error();
  ASSERT_EQ(themes->size(), 1u);
  std::string out = write_themes_compact(*themes);
  // The closing brace of the colours is cut off so that the two absent shadows can be added as
  // nulls; the missing description and isBuiltIn are written as null too.
  EXPECT_EQ(
      out,
      R"([{"id":"t","name":"T","description":null,"colors":)" +
          colors.substr(0, colors.size() - 1) +
          R"(,"shadowMd":null,"shadowLg":null},"isBuiltIn":null,"createdAt":"c","updatedAt":"u"}])");
  EXPECT_EQ(write_themes_pretty({}), "[]");
  EXPECT_EQ(read_themes(R"([{"id":"t","name":"T","createdAt":"c","updatedAt":"u"}])").error(),
            "missing field `colors` at line 1 column 54");
  EXPECT_EQ(read_themes(R"({"id":"t"})").error(),
            "invalid type: map, expected a sequence at line 1 column 10");
  EXPECT_TRUE(read_themes("[]")->empty());
}

TEST(Clock, FormatsTicksAsUtcWithCutMilliseconds) {
  // One tick is 100 nanoseconds, so a millisecond is 10000 ticks and the 7890000 below are 789
  // milliseconds.
  constexpr int64_t second = 10000000;
  constexpr int64_t day = 86400 * second;
  struct Case {
    int64_t ticks;
    const char *text;
  };
  // Days from 1970-01-01: 2024-02-29 is day 19782, 2000-02-29 day 11016, 2100-03-01 day 47541.
  const Case cases[] = {
      {unix_epoch_ticks, "1970-01-01T00:00:00.000Z"},
      {unix_epoch_ticks - 1, "1970-01-01T00:00:00.000Z"},
      {0, "1970-01-01T00:00:00.000Z"},
      {unix_epoch_ticks + 19782 * day + (12 * 3600 + 34 * 60 + 56) * second + 7890000,
       "2024-02-29T12:34:56.789Z"},
      {unix_epoch_ticks + 11016 * day, "2000-02-29T00:00:00.000Z"},
      {unix_epoch_ticks + 47541 * day, "2100-03-01T00:00:00.000Z"},
      {unix_epoch_ticks + 47540 * day, "2100-02-28T00:00:00.000Z"},
      {unix_epoch_ticks + 5 * second + 9999900, "1970-01-01T00:00:05.999Z"},
      {unix_epoch_ticks + 365 * day - 1, "1970-12-31T23:59:59.999Z"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(iso8601_from_ticks(c.ticks), c.text) << c.ticks;
  std::string now = now_iso8601();
  EXPECT_EQ(now.size(), 24u);
  EXPECT_EQ(now.back(), 'Z');
  // Comparing as text works because the year comes first and every field has a fixed width.
  EXPECT_GE(now, std::string("2024"));
}
