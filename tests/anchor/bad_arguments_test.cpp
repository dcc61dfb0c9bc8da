/*
 * Sends anchor commands with missing or wrongly typed arguments and checks both the exact error
 * text and the absence of side effects. Each row gets its own fixture with stored preferences and
 * a live anchor window, so a write or a window operation made before the rejection would show.
 */
#include "support/command_fixture.h"

#include <gtest/gtest.h>

using namespace tsl;
using tsl::testing::CommandFixture;

namespace {

TEST(AnchorCommands, BadArgumentsAreRejectedAndChangeNothing) {
  struct Case {
    const char *command;
    const char *args;
    const char *text;
  };
  // Types are not converted: the string "0.5" is no number and the integer 1 is no boolean. The
  // text names the offending argument by its key as sent, such as fromAnchor, and a missing key
  // has a wording of its own.
  const Case cases[] = {
      {"update_anchor_window", R"({"positionPercent":"0.5","edge":"top"})",
       "invalid args `positionPercent` for command `update_anchor_window`: invalid type: string "
       "\"0.5\", expected f64"},
      {"update_anchor_window", R"({"positionPercent":0.5,"edge":null})",
       "invalid args `edge` for command `update_anchor_window`: invalid type: null, expected a "
       "string"},
      {"update_anchor_size", R"({"width":30})",
       "invalid args `height` for command `update_anchor_size`: command update_anchor_size "
       "missing required key height"},
      {"update_anchor_color", R"({"color":5})",
       "invalid args `color` for command `update_anchor_color`: invalid type: integer `5`, "
       "expected a string"},
      {"toggle_anchor_window", R"({"show":"true"})",
       "invalid args `show` for command `toggle_anchor_window`: invalid type: string \"true\", "
       "expected a boolean"},
      {"resize_quick_access_window", R"({"height":300,"fromAnchor":1})",
       "invalid args `fromAnchor` for command `resize_quick_access_window`: invalid type: "
       "integer `1`, expected a boolean"},
      {"resize_quick_access_window", R"({"fromAnchor":true})",
       "invalid args `height` for command `resize_quick_access_window`: command "
       "resize_quick_access_window missing required key height"},
  };
  for (const auto &c : cases) {
    CommandFixture f;
    // These values differ from the defaults, so falling back to defaults and saving them would
    // change the file.
    f.write_anchor(R"({"edge":"left","positionPercent":0.25})");
    ASSERT_TRUE(f.call("toggle_anchor_window", R"({"show":true})")->ok());
    auto &anchor = *f.app.windows.at("anchor");
    // Both snapshots are taken after the window exists, because creating it may itself record
    // operations.
    const auto before = f.read_preferences();
    const auto ops = anchor.operations.size();
    auto r = f.call(c.command, c.args, "anchor");
    EXPECT_FALSE(r->ok()) << c.command;
    // The whole text is compared, since it is what the calling page receives.
    EXPECT_EQ(r->text(), c.text);
    EXPECT_EQ(f.read_preferences(), before) << c.command;
    EXPECT_EQ(anchor.operations.size(), ops) << c.command;
  }
}

} // namespace
