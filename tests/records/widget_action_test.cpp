/*
 * Pins down the JSON form of widget actions: which texts the reader accepts, what the compact and
 * pretty writers produce, and the message for a text that is refused. One table pairs accepted
 * texts with their compact output and then sends the value through the pretty writer and the
 * reader again. Another pairs refused texts with their message, including line and column.
 * Messages are compared as whole strings, so a change in wording or in the place where a fault is
 * noticed fails here. The tests share no state and can run in any order.
 */
#include "records/fixture.h"
#include "records/widget_action.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::records;
using tsl::testing::fixture;

namespace {

// The tags stand in a fixed order, because the message that ends with this list is compared
// character for character.
const char *const five_tags = "expected one of `command`, `monitor`, `file`, `browser`, `none`";

} // namespace

TEST(WidgetActionReading, ReadsEveryFormTheEditorAndFilesUse) {
  struct Case {
    std::string text;
    std::string written; // compact, after reading
  };
  // Members that the chosen variant lacks are ignored whatever their type, so `"shell":3` does no
  // harm to a `none` action. In the array form the tag comes first and the members follow in
  // written order. A repeated header name keeps its last value, here "2". A validation mode may be
  // a plain string or a map with one key holding null or an empty object, and is written back as
  // the string.
  const Case cases[] = {
      // The tag may come last; colour members on the action itself belong to no variant.
      {R"({"url":"u","method":"GET","okColor":"g","koColor":"r","type":"monitor"})",
       R"({"type":"monitor","url":"u","method":"GET","interval":null,"headers":null,"validation":null,"autoClose":null})"},
      {R"({"type":"none","command":"x","shell":3})", R"({"type":"none"})"},
      {R"({"type":"file","path":"C:\\","args":[]})", R"({"type":"file","path":"C:\\","args":[]})"},
      {R"(["file","C:\\",null])", R"({"type":"file","path":"C:\\","args":null})"},
      {R"(["none"])", R"({"type":"none"})"},
      {R"(["browser","u","default",null,true])",
       R"({"type":"browser","url":"u","browser":"default","customPath":null,"privateMode":true})"},
      {R"({"type":"monitor","url":"u","method":"GET","headers":{"A":"1","A":"2"}})",
       R"({"type":"monitor","url":"u","method":"GET","interval":null,"headers":{"A":"2"},"validation":null,"autoClose":null})"},
      {R"({"type":"command","shell":"bash","command":"x","validation":{"mode":{"jsonPath":null}}})",
       R"({"type":"command","shell":"bash","command":"x","args":null,"openInTerminal":null,"workingDirectory":null,"timeout":null,"interval":null,"validation":{"mode":"jsonPath","expectedExitCode":null,"jsonPath":null,"expectedValue":null,"okColor":null,"koColor":null},"autoClose":null})"},
      {R"({"type":"command","shell":"bash","command":"x","validation":["exitCode",2,null,null,"g",null]})",
       R"({"type":"command","shell":"bash","command":"x","args":null,"openInTerminal":null,"workingDirectory":null,"timeout":null,"interval":null,"validation":{"mode":"exitCode","expectedExitCode":2,"jsonPath":null,"expectedValue":null,"okColor":"g","koColor":null},"autoClose":null})"},
      {R"({"type":"command","shell":"bash","command":"x","validation":{"mode":{"exitCode":{}}}})",
       R"({"type":"command","shell":"bash","command":"x","args":null,"openInTerminal":null,"workingDirectory":null,"timeout":null,"interval":null,"validation":{"mode":"exitCode","expectedExitCode":null,"jsonPath":null,"expectedValue":null,"okColor":null,"koColor":null},"autoClose":null})"},
      {R"({"type":"command","shell":"bash","command":"x","validation":null})",
       R"({"type":"command","shell":"bash","command":"x","args":null,"openInTerminal":null,"workingDirectory":null,"timeout":null,"interval":null,"validation":null,"autoClose":null})"},
  };
  // A failed ASSERT leaves the whole test, so the cases after it are not run; it has to come
  // before the dereference of the result. The EXPECT lines let the loop go on.
  for (const auto &c : cases) {
    auto action = read_widget_action(c.text);
    ASSERT_TRUE(action.ok()) << c.text << ": " << action.error();
    EXPECT_EQ(write_widget_action_compact(*action), c.written) << c.text;
    // The second trip goes through the pretty writer, so both layouts are covered: the compact one
    // by its text, the pretty one by reading back to an equal value.
    auto again = read_widget_action(write_widget_action_pretty(*action));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *action);
  }
}

// Only the two texts are set, so the fixture shows how the untouched optional members of a command
// are written. A default-constructed action is the `none` variant, and its pretty form ends at the
// closing brace without a line end.
TEST(WidgetActionReading, MinimalCommandIsWrittenWithEveryMemberInOrder) {
  WidgetAction::Command command;
  command.shell = "bash";
  command.command = "ls";
  WidgetAction action{command};
  EXPECT_EQ(write_widget_action_compact(action), fixture("command-action-minimal.compact.json"));
  EXPECT_EQ(write_widget_action_pretty(WidgetAction{}), "{\n  \"type\": \"none\"\n}");
}

TEST(WidgetActionReading, RefusesFaultsWithTheirExpectation) {
  struct Case {
    std::string text;
    std::string fault;
  };
  // The column is the last character read when the fault is noticed. In the case with two `type`
  // members the second key fills columns 16 to 21, so the duplicate is reported at 21, before its
  // value is read. A missing member shows only at the closing brace, column 12 for `{"path":"p"}`.
  // Array lengths leave out the tag: `["none",1]` counts as 1, and the command with eight entries
  // after its tag falls one short of 9. A validation array has no tag, so there the mode itself is
  // counted.
  const Case cases[] = {
      {R"("command")", "invalid type: string \"command\", expected internally tagged enum "
                       "WidgetAction at line 1 column 9"},
      {R"({"path":"p"})", "missing field `type` at line 1 column 12"},
      {R"([])", "missing field `type` at line 1 column 2"},
      {R"({"type":"file","type":"file","path":"p"})", "duplicate field `type` at line 1 column 21"},
      {R"({"type":1})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {R"({"type":"Monitor"})",
       std::string("unknown variant `Monitor`, ") + five_tags + " at line 1 column 17"},
      {R"({"type":"file"})", "missing field `path` at line 1 column 15"},
      {R"({"type":"file","path":"a","path":"b"})", "duplicate field `path` at line 1 column 32"},
      {R"(["file","C:\\"])", "invalid length 1, expected struct variant WidgetAction::File with 2 "
                             "elements at line 1 column 15"},
      {R"(["none",1])", "invalid length 1, expected struct variant WidgetAction::None with 0 "
                        "elements at line 1 column 10"},
      {R"(["command","a","b",null,null,null,null,null,null])",
       "invalid length 8, expected struct variant WidgetAction::Command with 9 elements at line 1 "
       "column 49"},
      {R"({"type":"command","shell":"s","command":"c","timeout":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 56"},
      {R"({"type":"monitor","url":"u","method":"GET","headers":{"A":null}})",
       "invalid type: null, expected a string at line 1 column 62"},
      {R"({"type":"monitor","url":"u","method":"GET","headers":[]})",
       "invalid type: sequence, expected a map at line 1 column 55"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":"none"})",
       "invalid type: string \"none\", expected struct ValidationConfig at line 1 column 62"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":["none"]})",
       "invalid length 1, expected struct ValidationConfig with 6 elements at line 1 column 64"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":{}})",
       "missing field `mode` at line 1 column 58"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":{"mode":1}})",
       "invalid type: integer `1`, expected string or map at line 1 column 65"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":{"mode":null}})",
       "invalid type: null, expected string or map at line 1 column 68"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":{"mode":{}}})",
       "invalid value: map, expected map with a single key at line 1 column 66"},
      {R"({"type":"monitor","url":"u","method":"GET","validation":{"mode":"ExitCode"}})",
       "unknown variant `ExitCode`, expected one of `none`, `exitCode`, `jsonPath` at line 1 "
       "column 74"},
      {R"({"type":"command","shell":"s","command":"c","validation":{"mode":"exitCode","expectedExitCode":-1}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 97"},
  };
  // The input is streamed into both checks because the cases share one test, and the message alone
  // would not tell which text failed.
  for (const auto &c : cases) {
    auto action = read_widget_action(c.text);
    ASSERT_FALSE(action.ok()) << c.text;
    EXPECT_EQ(action.error(), c.fault) << c.text;
  }
}
