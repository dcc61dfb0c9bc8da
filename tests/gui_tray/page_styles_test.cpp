// The pages' style sheets as the real web views apply them: the global sheet linked after each
// stand-alone page's own sheets, so that its rules win at equal specificity, and the main page
// with its own copy of those rules.
#include <gtest/gtest.h>

#include "gui_app.h"
#include "quick_access/quick_access.h"

#include <regex>

using namespace tsl;
using tsl::testing::GuiApp;
using tsl::testing::wait_until;

namespace {

// The paths of the page's linked style sheets in document order, as one JSON array text.
const char *sheet_paths = "Array.from(document.styleSheets).map(s => new URL(s.href).pathname)";

// The colour --bg-primary has on the page now (the global sheet's fallback, or a theme's).
const char *bg_primary =
    "(() => { const e = document.createElement('i');"
    " e.style.backgroundColor = 'var(--bg-primary)'; document.body.append(e);"
    " const c = getComputedStyle(e).backgroundColor; e.remove(); return c; })()";

// Whether a div inside a `selectable` element lets its text be selected: on the main page only.
const char *nested_selectable =
    "(() => { const s = document.createElement('div'); s.className = 'selectable';"
    " const d = document.createElement('div'); s.append(d); document.body.append(s);"
    " const v = getComputedStyle(d).getPropertyValue('-webkit-user-select'); s.remove();"
    " return v; })()";

std::vector<std::string> sheets(GuiApp &g, const std::string &label) {
  std::vector<std::string> out;
  auto parsed = json::parse(g.eval(label, sheet_paths), json::Mode::Arguments);
  if (!parsed || !parsed->is_array())
    return out;
  for (const auto &item : parsed->as_array())
    out.push_back(item.as_string());
  return out;
}

// The built name of one of our sheets: "/assets/" + name + "-" + an eight-character suffix.
bool built_sheet(const std::string &path, const std::string &name) {
  return std::regex_match(path, std::regex("/assets/" + name + "-[A-Za-z0-9_-]{8}\\.css"));
}

TEST(PageStyles, TheGlobalSheetComesLastAndItsBodyRuleWinsOverTheAnchorSheets) {
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([&] { return g.page_loaded("anchor"); }));
  auto anchor = sheets(g, "anchor");
  ASSERT_EQ(anchor.size(), 2u) << g.eval("anchor", sheet_paths);
  EXPECT_TRUE(built_sheet(anchor[0], "anchor")) << anchor[0];
  EXPECT_TRUE(built_sheet(anchor[1], "global")) << anchor[1];
  // The anchor's own sheet makes the body transparent; the global sheet, later, gives it its
  // background colour all the same.
  EXPECT_NE(g.eval("anchor", bg_primary), "\"rgba(0, 0, 0, 0)\"");
  EXPECT_EQ(g.eval("anchor", "getComputedStyle(document.body).backgroundColor"),
            g.eval("anchor", bg_primary));

  // The two quick-access pages: the list's sheet, the page's own empty sheet, then the global one.
  ASSERT_TRUE(quick_access::show_quick_access_window(*g.app, 1000, 800, false));
  ASSERT_TRUE(g.call("show_quick_access_window_command", "{}", "anchor")->ok());
  for (const char *label : {"tray-quick-access", "anchor-quick-access"}) {
    ASSERT_TRUE(wait_until([&] { return g.page_loaded(label); })) << label;
    auto paths = sheets(g, label);
    ASSERT_GE(paths.size(), 3u) << label << ": " << g.eval(label, sheet_paths);
    const size_t n = paths.size();
    // The list's sheet, whatever the build names it after.
    EXPECT_EQ(g.eval(label,
                     "Array.from(document.styleSheets[document.styleSheets.length - 3]"
                     ".cssRules).some(r => r.selectorText?.startsWith('.tray-quick-access'))"),
              "true")
        << label << ": " << paths[n - 3];
    EXPECT_TRUE(built_sheet(paths[n - 2], "tray")) << label << ": " << paths[n - 2];
    EXPECT_TRUE(built_sheet(paths[n - 1], "global")) << label << ": " << paths[n - 1];
    EXPECT_EQ(
        g.eval(label, "document.styleSheets[document.styleSheets.length - 2].cssRules.length"), "0")
        << label;
    EXPECT_EQ(g.eval(label, "getComputedStyle(document.body).backgroundColor"),
              g.eval(label, bg_primary))
        << label;
    EXPECT_EQ(g.eval(label, nested_selectable), "\"none\"") << label;
  }
}

TEST(PageStyles, TheMainPageCarriesItsOwnCopyOfTheGlobalRules) {
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([&] { return g.page_loaded("main"); }));
  for (const auto &path : sheets(g, "main"))
    EXPECT_FALSE(built_sheet(path, "global")) << path;
  EXPECT_EQ(g.eval("main", "getComputedStyle(document.body).backgroundColor"),
            g.eval("main", bg_primary));
  // One of the copy's own differences.
  EXPECT_EQ(g.eval("main", nested_selectable), "\"text\"");
}

} // namespace
