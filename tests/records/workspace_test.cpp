/*
 * Pins down the workspace file format by reading small JSON texts and comparing the resulting
 * records, the written text and the error messages. Most inputs come from one helper that puts
 * extra members into a minimal widget, so the expected columns depend on the exact length of that
 * shared text. Reading from a file text and reading from an already parsed command argument are
 * tested apart, since they differ on repeated keys and on whether a fault carries a position. The
 * last tests build records in code and check that writing and then reading gives an equal value.
 */
#include "records/fixture.h"
#include "records/workspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::records;
using ::testing::HasSubstr;
using tsl::testing::fixture;

namespace {

// Holds just the members a widget cannot do without. It is 86 characters long, and the columns
// expected further down count on that. The coordinates are whole numbers here, yet they are
// written back as 10.0 and 20.0.
const std::string widget =
    R"({"id":"a","appearance":{"color":"c","backgroundColor":"b"},"position":{"x":10,"y":20}})";

// A one-line workspace around one widget whose extra members are given.
std::string workspace_with(const std::string &widget_extra) {
  std::string w = widget;
  // The extra members go in just before the closing brace of the widget, after a comma. With no
  // extra text the comma must stay out too, or the object would end in one and not be valid JSON.
  if (!widget_extra.empty())
    w.insert(w.size() - 1, "," + widget_extra);
  // The text before the widget is 32 characters long, so the inserted comma lands in column 118
  // and the first extra member starts in column 119.
  return R"({"id":"w","name":"n","widgets":[)" + w +
         R"(],"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})";
}

} // namespace

TEST(WorkspaceFile, ExampleFileReadsAndWritesBackByteForByte) {
  std::string text = fixture("example-workspace-dev.json");
  auto ws = read_workspace(text);
  ASSERT_TRUE(ws.ok()) << ws.error();
  EXPECT_EQ(ws->id, "example-workspace-dev");
  EXPECT_TRUE(ws->widgets.empty());
  EXPECT_EQ(ws->layout.gridSize, 20u);
  EXPECT_EQ(ws->layout.zoom, 1.0);
  // An empty optional is not dropped on writing: the compact text below shows it as null.
  EXPECT_FALSE(ws->monitoringDisabled.has_value());
  EXPECT_EQ(write_workspace_pretty(*ws), text);
  EXPECT_EQ(write_workspace_compact(*ws),
            R"({"id":"example-workspace-dev","name":"Example workspace dev","widgets":[],)"
            R"("layout":{"type":"grid","gridSize":20,"snapToGrid":true,"zoom":1.0},)"
            R"("monitoringDisabled":null,"createdAt":"2025-12-12T00:00:00.000Z",)"
            R"("updatedAt":"2025-12-12T20:07:54.270Z"})");
}

// The input gives `name` as null and leaves out `icon`; both come back as null, so the written
// form does not tell the two apart. The unknown members `hidden` and `selected` are read over and
// not written.
TEST(WorkspaceFile, WidgetsAreWrittenWithEveryMemberAndNumbersWithTheirPoint) {
  auto ws = read_workspace(workspace_with(R"("hidden":true,"selected":false,"name":null)"));
  ASSERT_TRUE(ws.ok()) << ws.error();
  EXPECT_EQ(write_workspace_compact(*ws),
            R"({"id":"w","name":"n","widgets":[{"id":"a","name":null,"appearance":{"color":"c",)"
            R"("backgroundColor":"b","borderColor":null,"borderWidth":null,"borderRadius":null,)"
            R"("icon":null,"fontSize":null,"width":null,"height":null},"action":null,)"
            R"("position":{"x":10.0,"y":20.0},"zIndex":null,"status":null,"lastRun":null,)"
            R"("lastResult":null,"templateId":null,"monitoringEnabled":null,"quickAccess":null}],)"
            R"("layout":{"type":"grid","gridSize":null,"snapToGrid":null,"zoom":null},)"
            R"("monitoringDisabled":null,"createdAt":"c","updatedAt":"u"})");
  // Each nesting level adds two spaces: widget objects at 4, their members at 6, appearance at 8.
  std::string pretty = write_workspace_pretty(*ws);
  EXPECT_THAT(pretty, HasSubstr("\n  \"widgets\": [\n    {\n      \"id\": \"a\",\n"));
  EXPECT_THAT(pretty, HasSubstr("\n      \"appearance\": {\n        \"color\": \"c\",\n"));
  // The pretty text stops at the last brace, with no line end after it.
  EXPECT_EQ(pretty.back(), '}');
}

TEST(WorkspaceFile, FaultsRefuseTheWholeWorkspaceWithTheirPlace) {
  struct Case {
    std::string text;
    std::string fault;
  };
  // Also 32 characters long, for the case whose widget lacks a required member: that widget is 59
  // characters, so the fault is noticed at its closing brace, column 91.
  const std::string ws_prefix = R"({"id":"w","name":"n","widgets":[)";
  // After `"zIndex":` the value starts in column 128, so the ten digits of 4294967296 end in 137
  // and `-1` ends in 129. A number with a point or an exponent counts as floating point even when
  // its value is whole: 1e2 is refused as `100.0`. For `{} {}` the trailing characters are
  // reported and not the missing members, so a fault in the syntax of the whole text comes first.
  const Case cases[] = {
      {workspace_with(R"("zIndex":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 137"},
      {workspace_with(R"("zIndex":-1)"),
       "invalid value: integer `-1`, expected u32 at line 1 column 129"},
      {workspace_with(R"("zIndex":12.0)"),
       "invalid type: floating point `12.0`, expected u32 at line 1 column 131"},
      {workspace_with(R"("zIndex":12.5)"),
       "invalid type: floating point `12.5`, expected u32 at line 1 column 131"},
      {workspace_with(R"("zIndex":1e2)"),
       "invalid type: floating point `100.0`, expected u32 at line 1 column 130"},
      {workspace_with(R"("zIndex":"5")"),
       "invalid type: string \"5\", expected u32 at line 1 column 130"},
      {workspace_with(R"("quickAccess":1)"),
       "invalid type: integer `1`, expected a boolean at line 1 column 133"},
      {workspace_with(R"("id":"b")"), "duplicate field `id` at line 1 column 122"},
      {workspace_with(R"("action":{"shell":"bash"})"), "missing field `type` at line 1 column 143"},
      {ws_prefix +
           R"({"id":"a","appearance":{"color":"c","backgroundColor":"b"}}],"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})",
       "missing field `position` at line 1 column 91"},
      {R"({"id":"w","name":"n","widgets":{},"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})",
       "invalid type: map, expected a sequence at line 1 column 33"},
      {R"({"id":"w","name":"n","widgets":[],"layout":[],"createdAt":"c","updatedAt":"u"})",
       "invalid length 0, expected struct DashboardLayout with 4 elements at line 1 column 45"},
      {R"({"id":"w","name":null,"widgets":[],"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})",
       "invalid type: null, expected a string at line 1 column 21"},
      {R"(["w","n",[],{"type":"grid"},null,"c"])",
       "invalid length 6, expected struct Workspace with 7 elements at line 1 column 37"},
      {R"(["w","n",[],{"type":"grid"},null,"c","u","x"])",
       "invalid length 8, expected fewer elements in array at line 1 column 45"},
      {R"("w")", "invalid type: string \"w\", expected struct Workspace at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {R"({"id":"w","name":"n","widgets":[],"layout":{"type":"grid","zoom":1e400},"createdAt":"c","updatedAt":"u"})",
       "number out of range at line 1 column 70"},
  };
  for (const auto &c : cases) {
    auto ws = read_workspace(c.text);
    ASSERT_FALSE(ws.ok()) << c.text;
    EXPECT_EQ(ws.error(), c.fault) << c.text;
  }
}

TEST(WorkspaceFile, AcceptsMembersInAnyOrderTheArrayFormAndBlankLinesAfter) {
  auto a = read_workspace(
      R"({"updatedAt":"u","layout":{"zoom":1e-7,"type":"list"},"createdAt":"c","widgets":[],"name":"n","id":"w","monitoringDisabled":true})"
      "\n\n \r\n\t");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->layout.type, "list");
  // The array form lists the members in the order they are written: id, name, widgets, layout,
  // monitoringDisabled, createdAt, updatedAt. The layout inside it is an array of four in the same
  // manner, with null for an optional member that is not set.
  auto b = read_workspace(R"(["w","n",[],["list",null,null,1e-7],true,"c","u"])");
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(
      write_workspace_compact(*b),
      R"({"id":"w","name":"n","widgets":[],"layout":{"type":"list","gridSize":null,)"
      R"("snapToGrid":null,"zoom":1e-7},"monitoringDisabled":true,"createdAt":"c","updatedAt":"u"})");
  // 4294967295 is the largest value 32 bits can hold; one more is refused in the fault table
  // above.
  auto max = read_workspace(workspace_with(R"("zIndex":4294967295)"));
  ASSERT_TRUE(max.ok()) << max.error();
  EXPECT_EQ(max->widgets[0].zIndex, 4294967295u);
}

// The same text with a second `id` is refused when it is read as a file. Parsed in Arguments mode
// it is accepted, and the later "b" replaces "a". The parsed value keeps no place in the text, so
// the messages end after the expected type.
TEST(WorkspaceArgument, RepeatedKeysTakeTheLastValueAndFaultsHaveNoPosition) {
  std::string text = workspace_with(R"("id":"b")");
  auto value = json::parse(text, json::Mode::Arguments);
  ASSERT_TRUE(value.ok());
  auto ws = workspace_from_value(*value);
  ASSERT_TRUE(ws.ok()) << ws.error();
  EXPECT_EQ(ws->widgets[0].id, "b");

  auto bad = json::parse(workspace_with(R"("zIndex":1.5)"), json::Mode::Arguments);
  EXPECT_EQ(workspace_from_value(*bad).error(), "invalid type: floating point `1.5`, expected u32");
  auto null_x = json::parse(
      R"({"id":"w","name":"n","widgets":[{"id":"a","appearance":{"color":"c","backgroundColor":"b"},"position":{"x":null,"y":2}}],"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})",
      json::Mode::Arguments);
  EXPECT_EQ(workspace_from_value(*null_x).error(), "invalid type: null, expected f64");
}

TEST(WorkspaceFile, TextsAreEscapedOnlyWhereJsonNeedsIt) {
  Workspace ws;
  ws.id = "w";
  // Mixes what must be escaped (tab, quote, the control byte 1B) with what must pass through
  // unchanged: the two UTF-8 bytes of an accented letter, the slash and the byte 7F.
  ws.name = "a\tb\"c\xC3\xA9/\x1B\x7F";
  std::string out = write_workspace_compact(ws);
  // The raw pieces hold backslashes as they appear in the output, while the plain pieces hold real
  // bytes, which a raw string could not express.
  EXPECT_THAT(out, HasSubstr(R"("name":"a\tb\"c)"
                             "\xC3\xA9"
                             R"(/\u001b)"
                             "\x7F\""));
  auto back = read_workspace(out);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, ws);
}

// Sets the optional members too, so that one forgotten by the writer or the reader makes the
// records differ. A new member should get a value here that is not its default, or its loss would
// go unnoticed.
TEST(WorkspaceFile, EveryMemberSurvivesWriteThenRead) {
  Workspace ws{"w", "n", {}, {"free", 20u, true, 1.25}, false, "c", "u"};
  Widget w;
  w.id = "x";
  w.name = "Name";
  w.appearance = {"c", "b", "d", 1u, 2u, "Terminal", 14u, 200u, 40u};
  w.action = WidgetAction{WidgetAction::Monitor{
      "http://127.0.0.1",
      "GET",
      5u,
      {{{"A", "1"}}},
      ValidationConfig{ValidationMode::JsonPath, 3u, "a.b[0]", "ok", "green", "red"},
      true}};
  w.position = {-0.5, 1e20};
  // Zero here and false for quickAccess below are set values, and must not come back as empty
  // optionals.
  w.zIndex = 0u;
  w.status = "s";
  w.lastRun = "r";
  w.lastResult = "l";
  w.templateId = "t";
  w.monitoringEnabled = true;
  w.quickAccess = false;
  // The same widget twice also shows that repeated widget ids within a workspace are accepted by
  // the reader.
  ws.widgets = {w, w};
  for (auto text : {write_workspace_pretty(ws), write_workspace_compact(ws)}) {
    auto back = read_workspace(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, ws);
  }
}
