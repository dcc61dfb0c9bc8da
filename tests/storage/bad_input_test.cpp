// Every command that takes arguments, against every kind of bad argument: each call is rejected
// with the exact text and nothing in the data directory changes.
#include "records/fixture.h"
#include "storage/storage_fixture.h"

#include <algorithm>
#include <set>

using namespace tsl;
using namespace tsl::testing;

namespace {

// A value to send as one argument, and the end of the message it must cause. The part of the
// message that names the argument and the command is put in front by the test.
struct Bad {
  std::string value; // JSON
  std::string cause;
};

// The valid value is sent while another argument of the same command is being tested, so it has to
// be accepted by the command's argument reading; otherwise the wrong argument would be blamed.
struct Arg {
  std::string key;
  std::string valid; // JSON
  std::vector<Bad> bad;
};

// The order of the arguments matters: a payload that is not an object is expected to be reported
// against the first one. Only required arguments belong here, since the test leaves out each in
// turn and expects a refusal.
struct Row {
  std::string command;
  std::vector<Arg> args;
};

// The values every argument of a kind refuses, besides the faults of its own records.
std::vector<Bad> common(const std::string &expected, bool is_text) {
  // These three are wrong for a text, a boolean and a whole number alike. An argument of type f64
  // cannot use this list, because 2.5 would be valid for it.
  std::vector<Bad> out = {
      {"null", "invalid type: null, expected " + expected},
      {"[1]", "invalid type: sequence, expected " + expected},
      {"2.5", "invalid type: floating point `2.5`, expected " + expected},
  };
  // The number 5 is wrong for a text, and the string "5" is wrong for the other kinds: a number in
  // quotes is not converted.
  if (is_text)
    out.push_back({"5", "invalid type: integer `5`, expected " + expected});
  else
    out.push_back({"\"5\"", "invalid type: string \"5\", expected " + expected});
  // For a boolean, true is a valid value, so that kind gets four refusals and the others five.
  if (expected != "a boolean")
    out.push_back({"true", "invalid type: boolean `true`, expected " + expected});
  return out;
}

Arg text(const std::string &key) { return {key, "\"ok-id\"", common("a string", true)}; }
Arg boolean(const std::string &key) { return {key, "false", common("a boolean", false)}; }
// Has its own list because fractions are accepted here; the valid value is itself 0.5.
Arg number(const std::string &key) {
  return {key,
          "0.5",
          {{"null", "invalid type: null, expected f64"},
           {"[1]", "invalid type: sequence, expected f64"},
           {"\"5\"", "invalid type: string \"5\", expected f64"},
           {"true", "invalid type: boolean `true`, expected f64"}}};
}
// Adds the two cases particular to an unsigned whole number. A negative integer is the right type
// with a wrong value, hence `invalid value`, while 1e2 is refused by type because its exponent
// makes it floating point.
Arg whole(const std::string &key) {
  Arg a{key, "10", common("u64", false)};
  a.bad.push_back({"-1", "invalid value: integer `-1`, expected u64"});
  a.bad.push_back({"1e2", "invalid type: floating point `100.0`, expected u64"});
  return a;
}

Arg record(const std::string &key, const std::string &name, const std::string &valid,
           std::vector<Bad> faults) {
  // An array is not among the general refusals, because a record can also be given as an array of
  // its members. What is wrong with such an array depends on the record, so those cases come in
  // through `faults`.
  Arg a{key,
        valid,
        {{"null", "invalid type: null, expected struct " + name},
         {"\"x\"", "invalid type: string \"x\", expected struct " + name},
         {"7", "invalid type: integer `7`, expected struct " + name}}};
  a.bad.insert(a.bad.end(), faults.begin(), faults.end());
  return a;
}

// Replaces the first occurrence of `from` in the valid record.
std::string edit(std::string text, const std::string &from, const std::string &to) {
  // The text is taken by value, so the shared constant stays as it is and each faulty record
  // differs from the valid one in a single place. If `from` is not found, the check names it and
  // replace then throws std::out_of_range, so a pattern that no longer fits cannot pass as an
  // edit.
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The members and their values double as search patterns for edit in the table below, for example
// `"zIndex":3` and `"path":"p"`. Changing one here means changing the pattern there.
const std::string widget =
    R"({"id":"a","appearance":{"color":"c","backgroundColor":"b"},"position":{"x":1,"y":2},"zIndex":3,"action":{"type":"file","path":"p"}})";
// Built from `widget`, which has to be defined above it, as constants in one file are initialised
// in order. The workspace id "w" differs from the widget id "a", so removing `"id":"w",` hits the
// workspace.
const std::string workspace =
    R"({"id":"w","name":"n","widgets":[)" + widget +
    R"(],"layout":{"type":"grid","gridSize":20},"createdAt":"c","updatedAt":"u"})";
const std::string tpl =
    R"({"id":"t","slug":"s","name":"n","appearance":{"color":"c","backgroundColor":"b","borderWidth":1},"action":{"type":"none"},"createdAt":"c","updatedAt":"u"})";
// Kept apart from the theme so that the table can cut the whole object out again by the same text.
const std::string colors =
    R"({"bgPrimary":"1","bgSecondary":"2","bgTertiary":"3","bgHover":"4","textPrimary":"5","textSecondary":"6","textTertiary":"7","borderColor":"8","accentPrimary":"9","accentSecondary":"10","success":"11","warning":"12","error":"13","info":"14"})";
const std::string theme =
    R"({"id":"t","name":"T","colors":)" + colors + R"(,"createdAt":"c","updatedAt":"u"})";
// `anchor` is given here so that the table can replace it with null, which is refused.
const std::string prefs =
    R"({"autoStartMonitors":true,"showConsole":false,"checkForUpdatesAutomatically":true,"anchor":{"width":30},"workspacesOrder":["a"]})";
// There is no `app` member, and the save at the start of the test still succeeds. Leaving it out
// is therefore allowed, while the table shows that an explicit null is refused.
const std::string stats =
    R"({"widgets":[{"widgetId":"a","start":"s","last":"l","nb":1,"nbMonitor":2}],"version":1,"lastUpdated":"t"})";

// Must be called while a test is running, because edit records a check of its own. The causes
// carry no line or column, unlike those for files, since arguments are read from an already parsed
// value.
std::vector<Row> rows() {
  const std::string five = "expected one of `command`, `monitor`, `file`, `browser`, `none`";
  return {
      {"greet", {text("name")}},
      {"load_workspace", {text("id")}},
      {"delete_workspace", {text("id")}},
      {"load_template", {text("id")}},
      {"delete_template", {text("id")}},
      {"save_active_theme", {text("themeId")}},
      {"increment_widget_click", {text("widgetId"), boolean("isMonitoring")}},
      // The widget actions: only refusals are sent, so nothing is ever started.
      {"execute_command", {text("shell"), text("command")}},
      {"open_terminal", {text("shell")}},
      {"open_file", {text("path")}},
      {"validate_command_security", {text("command")}},
      {"read_file_preview", {text("path"), whole("maxChars")}},
      {"execute_command_stream", {text("sessionId"), text("shell"), text("command")}},
      {"send_terminal_input", {text("sessionId"), text("input")}},
      {"monitor_http", {text("url"), text("method")}},
      {"open_url_in_browser", {text("url")}},
      // The anchor bar and quick-access windows.
      {"resize_quick_access_window", {number("height"), boolean("fromAnchor")}},
      {"update_anchor_window", {number("positionPercent"), text("edge")}},
      {"update_anchor_color", {text("color")}},
      {"update_anchor_size", {number("width"), number("height")}},
      {"toggle_anchor_window", {boolean("show")}},
      {"anchor_bar_hover", {boolean("hovered")}},
      {"save_workspace",
       {record(
           "workspace", "Workspace", workspace,
           {{edit(workspace, R"("id":"w",)", ""), "missing field `id`"},
            {edit(workspace, R"("zIndex":3)", R"("zIndex":1.5)"),
             "invalid type: floating point `1.5`, expected u32"},
            {edit(workspace, R"("zIndex":3)", R"("zIndex":-1)"),
             "invalid value: integer `-1`, expected u32"},
            {edit(workspace, R"("zIndex":3)", R"("zIndex":4294967296)"),
             "invalid value: integer `4294967296`, expected u32"},
            {edit(workspace, R"("gridSize":20)", R"("gridSize":"20")"),
             "invalid type: string \"20\", expected u32"},
            {edit(workspace, R"("x":1)", R"("x":null)"), "invalid type: null, expected f64"},
            {edit(workspace, R"("type":"file")", R"("type":"File")"),
             "unknown variant `File`, " + five},
            {edit(workspace, R"("path":"p")", R"("path":1)"),
             "invalid type: integer `1`, expected a string"},
            {R"(["w","n",[],{"type":"grid"},null,"c"])",
             "invalid length 6, expected struct Workspace with 7 elements"},
            {R"({"id":"w","name":"n","widgets":{},"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})",
             "invalid type: map, expected a sequence"}})}},
      {"save_template",
       {record(
           "template", "WidgetTemplate", tpl,
           {{edit(tpl, R"({"type":"none"})", "null"),
             "invalid type: null, expected internally tagged enum WidgetAction"},
            {edit(tpl, R"({"type":"none"})", "{}"), "missing field `type`"},
            {edit(tpl, R"("borderWidth":1)", R"("borderWidth":2.5)"),
             "invalid type: floating point `2.5`, expected u32"},
            {edit(tpl, R"("slug":"s",)", ""), "missing field `slug`"},
            {R"(["t","s","n",null,{"color":"c","backgroundColor":"b"},{"type":"none"},null,[],"c"])",
             "invalid length 9, expected struct WidgetTemplate with 10 elements"}})}},
      {"save_themes",
       {{"themes",
         "[" + theme + "]",
         {{"null", "invalid type: null, expected a sequence"},
          {theme, "invalid type: map, expected a sequence"},
          {"[5]", "invalid type: integer `5`, expected struct Theme"},
          {"[" + edit(theme, R"("colors":)" + colors + ",", "") + "]", "missing field `colors`"},
          {"[" + edit(theme, R"("info":"14")", R"("info":14)") + "]",
           "invalid type: integer `14`, expected a string"}}}}},
      {"save_preferences",
       {record(
           "preferences", "UserPreferences", prefs,
           {{edit(prefs, R"("showConsole":false,)", ""), "missing field `showConsole`"},
            {edit(prefs, R"({"width":30})", "null"),
             "invalid type: null, expected struct AnchorPreferences"},
            {edit(prefs, R"("width":30)", R"("width":"30")"),
             "invalid type: string \"30\", expected f64"},
            {edit(prefs, R"(["a"])", "[1]"), "invalid type: integer `1`, expected a string"}})}},
      {"save_stats",
       {record(
           "stats", "StatsData", stats,
           {{edit(stats, R"("nb":1)", R"("nb":-1)"), "invalid value: integer `-1`, expected u32"},
            {edit(stats, R"("nb":1)", R"("nb":1.5)"),
             "invalid type: floating point `1.5`, expected u32"},
            {edit(stats, R"("nbMonitor":2)", R"("nbMonitor":4294967296)"),
             "invalid value: integer `4294967296`, expected u32"},
            {edit(stats, R"("version":1,)", R"("app":null,"version":1,)"),
             "invalid type: null, expected struct AppStats"},
            {edit(stats, R"("version":1,)", ""), "missing field `version`"}})}},
  };
}

// The test really runs these commands and expects them to succeed, so a name belongs here only if
// the command can run without side effects on the desktop or the data directory.
const std::set<std::string> without_arguments = {
    "load_workspaces", "get_workspaces_directory", "load_templates",    "get_templates_directory",
    "load_themes",     "get_themes_directory",     "load_active_theme", "load_preferences",
    "load_stats",      "get_stats_file_path"};

// Commands of other areas without arguments, tested there.
const std::set<std::string> other_areas = {"minimize_to_tray",
                                           "show_from_tray",
                                           "open_main_window",
                                           "quit_app",
                                           "select_file",
                                           "get_installed_browsers",
                                           "show_quick_access_window_command",
                                           "hide_anchor_quick_access",
                                           "anchor_bar_hovered",
                                           "trigger_anchor_rainbow",
                                           "stop_anchor_rainbow",
                                           "reposition_anchor_window"};

// Builds the argument object of a row with one argument treated differently: a null `value` leaves
// argument `skip` out, any other pointer puts that text in its place. The rest get their valid
// values. For increment_widget_click with `skip` 0 and no value the result is
// `{"isMonitoring":false}`.
std::string payload(const Row &row, std::size_t skip, const std::string *value) {
  std::string out = "{";
  for (std::size_t i = 0; i < row.args.size(); ++i) {
    if (i == skip && !value)
      continue;
    // Asks whether a member has been written yet, not whether this is the first index. With
    // argument 0 left out, a test on the index would put a comma right after the brace.
    if (out.size() > 1)
      out += ",";
    // The pointer is safe to follow here, because the skipped argument without a value has already
    // left this pass of the loop.
    out += "\"" + row.args[i].key + "\":" + (i == skip ? *value : row.args[i].valid);
  }
  return out + "}";
}

} // namespace

TEST_F(StorageTest, EveryCommandRejectsBadArgumentsWithTheExactTextAndWritesNothing) {
  // Stored records of every kind, so that a write anywhere would show.
  ASSERT_EQ(call("save_workspace", "{\"workspace\":" + workspace + "}").text, "null");
  ASSERT_EQ(call("save_template", "{\"template\":" + tpl + "}").text, "null");
  ASSERT_EQ(call("save_themes", "{\"themes\":[" + theme + "]}").text, "null");
  // This id is read back by the last check of the test.
  ASSERT_EQ(call("save_active_theme", R"({"themeId":"theme-dark"})").text, "null");
  ASSERT_EQ(call("save_preferences", "{\"preferences\":" + prefs + "}").text, "null");
  ASSERT_EQ(call("save_stats", "{\"stats\":" + stats + "}").text, "null");
  // Taken after the saves and never renewed, so every refusal is compared with the same state. A
  // write that stays on disk therefore also fails the checks that come after it.
  const auto before = snapshot(tmp.path());

  const auto table = rows();
  std::set<std::string> covered = without_arguments;
  covered.insert(other_areas.begin(), other_areas.end());
  for (const auto &row : table)
    covered.insert(row.command);
  // Makes the table keep up with the program: a command that is registered but stands in neither a
  // row nor one of the two name sets fails here.
  for (const auto &command : program::command_table())
    EXPECT_TRUE(covered.count(std::string(command.name)))
        << command.name << " takes arguments? add its row to this table";

  for (const auto &row : table) {
    // The opening shared by the refusals, such as "invalid args `id` for command `load_workspace`:
    // ".
    auto frame = [&](const std::string &key) {
      return "invalid args `" + key + "` for command `" + row.command + "`: ";
    };
    const std::string &first = row.args[0].key;
    // Uses EXPECT throughout, so one wrong answer does not hide the rest of the table. The
    // directory is compared after each single call, which ties a stray write to the command and
    // value that caused it.
    auto expect_rejected = [&](const Answered &a, const std::string &text,
                               const std::string &what) {
      EXPECT_FALSE(a.ok) << row.command << " " << what;
      EXPECT_EQ(a.text, text) << row.command << " " << what;
      EXPECT_EQ(snapshot(tmp.path()), before) << row.command << " " << what;
    };

    // A payload that is valid JSON but not an object is answered as if the first key were missing.
    // For greet the whole text ends in "command greet missing required key name".
    for (const char *not_object : {"[]", "\"x\"", "5", "null"})
      expect_rejected(call(row.command, not_object),
                      frame(first) + "command " + row.command + " missing required key " + first,
                      not_object);
    // A payload of raw bytes has a message of its own, again about the first argument.
    expect_rejected(call_bytes(row.command),
                    frame(first) + "command " + row.command + " expected a value for key " + first +
                        " but the IPC call used a bytes payload",
                    "bytes");
    // One argument at a time is wrong while the others are valid, so the message must name exactly
    // this one.
    for (std::size_t i = 0; i < row.args.size(); ++i) {
      const Arg &arg = row.args[i];
      expect_rejected(call(row.command, payload(row, i, nullptr)),
                      frame(arg.key) + "command " + row.command + " missing required key " +
                          arg.key,
                      "without " + arg.key);
      // Here the cause follows the opening directly, without the "command ... missing" part: 5 as
      // the id of load_workspace ends in "invalid type: integer `5`, expected a string".
      for (const auto &bad : arg.bad)
        expect_rejected(call(row.command, payload(row, i, &bad.value)), frame(arg.key) + bad.cause,
                        bad.value);
    }
  }

  // Commands without arguments ignore whatever payload comes.
  for (const auto &name : without_arguments)
    EXPECT_TRUE(call(name, "[]").ok) << name;
  // The wrongly typed themeId is ignored, and the id stored at the start comes back, in quotes
  // because the answer is JSON.
  EXPECT_EQ(call("load_active_theme", R"({"themeId":5})").text, "\"theme-dark\"");
}
