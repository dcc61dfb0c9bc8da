// The display-free parts of the shell: the invoke key, the page table, the window-state file,
// the autostart entry, the permission sets, and the base folders that it and the core look up.
#include "core/app.h"
#include "core/xdg_home.h"
#include "desktop/application.h"
#include "desktop/autostart.h"
#include "desktop/config.h"
#include "desktop/embedded_pages.h"
#include "desktop/invoke_key.h"
#include "desktop/render_policy.h"
#include "desktop/window_state_file.h"
#include "platform/user_dirs.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

using namespace tsl;
using namespace tsl::desktop;
using tsl::testing::EnvVar;
using tsl::testing::TempDir;

namespace {

// Reads the whole file in binary mode, so the bytes come back unchanged. A file that can't be
// opened gives an empty string, which the callers' comparisons then report.
std::string read(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder is built up step by step, and the answer may change only at the last step, when an
// entry with a render node's name appears.
TEST(RenderPolicy, OnlyARenderNodeTellsOfAGpu) {
  TempDir dir;
  const std::filesystem::path devices = dir.path() / "dri";
  EXPECT_FALSE(has_gpu_render_node(devices)); // no such directory
  // The subfolder is there as well, to show that an entry which is no device at all doesn't count.
  std::filesystem::create_directories(devices / "by-path");
  std::ofstream(devices / "card0");
  EXPECT_FALSE(has_gpu_render_node(devices)); // a display device alone renders nothing here
  // An empty plain file is enough to turn the answer, so the test needs no real GPU.
  std::ofstream(devices / "renderD128");
  EXPECT_TRUE(has_gpu_render_node(devices));
}

// Z85 turns every 4 bytes into 5 characters, so the 8 bytes of the first check give 10, and a key
// of 20 characters has the length of 16 encoded bytes.
TEST(InvokeKey, Z85AndTwentyCharactersNewEachTime) {
  // The reference vector of the Z85 definition.
  EXPECT_EQ(z85_encode(std::string("\x86\x4F\xD2\x6F\xB5\x59\xF7\x5B", 8)), "HelloWorld");
  // The count is given explicitly because these bytes are NULs. The value 0 is five times the
  // digit 0, so leading zeros must not be dropped.
  EXPECT_EQ(z85_encode(std::string(4, '\0')), "00000");
  // The largest value, 4294967295, has the base 85 digits 82, 23, 54, 12 and 0, which are the
  // characters %, n, S, c and 0. It shows that the four bytes are taken as unsigned.
  EXPECT_EQ(z85_encode(std::string(4, '\xff')), "%nSc0");
  // A set drops duplicates, so it reaches 50 entries only if no two keys were equal.
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    auto key = make_invoke_key();
    EXPECT_EQ(key.size(), 20u);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);
}

// look_up wants the exact key, with its leading slash and its case, and gives null otherwise.
// serve_path is lenient: it also finds a page without its .html and, failing that, serves the
// index page.
TEST(EmbeddedPages, LookUpIsExactAndServingFallsBackInOrder) {
  ASSERT_NE(look_up("/index.html"), nullptr);
  EXPECT_EQ(look_up("/INDEX.HTML"), nullptr);
  EXPECT_EQ(look_up("/index"), nullptr);
  EXPECT_EQ(look_up("index.html"), nullptr);
  for (const char *page :
       {"/index.html", "/tray.html", "/anchor.html", "/anchor-quick-access.html"})
    EXPECT_NE(look_up(page), nullptr) << page;

  struct Case {
    const char *path;
    const char *served;
  };
  // "/tray" finds its page once .html is added, and a doubled slash counts as one. "/Tray" differs
  // in case, so it ends at the index page, as does an asset that doesn't exist.
  for (auto [path, served] :
       {Case{"/tray", "/tray.html"}, Case{"/tray.html", "/tray.html"},
        Case{"//tray.html", "/tray.html"}, Case{"/", "/index.html"}, Case{"", "/index.html"},
        Case{"/Tray", "/index.html"}, Case{"/assets/nothing.js", "/index.html"}}) {
    // The key of the result tells which entry was really served, which is how a fallback shows.
    auto file = serve_path(path);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->key, served) << path;
    EXPECT_EQ(file->content_type, "text/html");
  }
  // Every entry decodes to its recorded size, with a content type of its kind.
  for (const auto &file : embedded_files()) {
    EXPECT_EQ(decompress(file).size(), file.size) << file.key;
    std::string expected = file.key.ends_with(".js")    ? "text/javascript"
                           : file.key.ends_with(".css") ? "text/css"
                                                        : content_type_of(file.key);
    EXPECT_EQ(content_type_of(file.key), expected) << file.key;
  }
  EXPECT_EQ(content_type_of("/tessaline.svg"), "image/svg+xml");
  auto index = serve_path("/index.html");
  EXPECT_NE(index->body.find("<div id=\"app\">"), std::string::npos);
}

// The style sheets a page links, in document order.
std::vector<std::string> linked_sheets(const std::string &page) {
  // Works by plain text search, not by parsing: it relies on rel being the first attribute of the
  // link tag and on href following it in double quotes.
  std::vector<std::string> out;
  const std::string html = serve_path(page)->body, marker = "<link rel=\"stylesheet\"";
  for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
    // The 6 is the length of the searched text, so href points at the first character of the
    // address, and the address runs up to the next double quote.
    size_t href = html.find("href=\"", at) + 6;
    out.push_back(html.substr(href, html.find('"', href) - href));
  }
  return out;
}

// Tells whether a key is the built sheet of that name, whatever the eight characters between the
// dash and the extension are. For "global" the length must be 8 + 6 + 1 + 8 + 4 = 27, which also
// keeps out longer names that merely begin with "global-".
bool built_sheet(const std::string &key, const std::string &name) {
  return key.rfind("/assets/" + name + "-", 0) == 0 && key.ends_with(".css") &&
         key.size() == 8 + name.size() + 1 + 8 + 4;
}

// Later sheets win over earlier ones of equal weight, so the order of the links matters and not
// just their presence.
TEST(EmbeddedPages, StandAlonePagesLinkTheGlobalSheetLastAndTheTrayPageItsEmptyOwnSheet) {
  for (const char *page : {"/tray.html", "/anchor-quick-access.html", "/anchor.html"}) {
    auto sheets = linked_sheets(page);
    // This has to stop the test rather than just note a failure, because back() on an empty list
    // is undefined.
    ASSERT_GE(sheets.size(), 2u) << page;
    EXPECT_TRUE(built_sheet(sheets.back(), "global")) << page << ": " << sheets.back();
    for (const auto &key : sheets)
      EXPECT_NE(look_up(key), nullptr) << page << ": " << key;
  }
  EXPECT_TRUE(built_sheet(linked_sheets("/anchor.html")[0], "anchor"));
  for (const char *page : {"/tray.html", "/anchor-quick-access.html"}) {
    auto sheets = linked_sheets(page);
    ASSERT_GE(sheets.size(), 3u) << page;
    // The page's own sheet comes right before the global one: with three sheets it is index 1.
    const std::string own = sheets[sheets.size() - 2];
    EXPECT_TRUE(built_sheet(own, "tray")) << page << ": " << own;
    // Served as its own entry, with an empty body.
    auto served = serve_path(own);
    ASSERT_TRUE(served);
    // Since serve_path falls back to the index page, getting a file proves little; the key shows
    // that the sheet itself was found. An empty body must not be taken for a missing entry.
    EXPECT_EQ(served->key, own);
    EXPECT_EQ(served->content_type, "text/css");
    EXPECT_EQ(served->body, "");
  }
  // The main page carries its own copy of the global rules.
  for (const auto &key : linked_sheets("/index.html"))
    EXPECT_FALSE(built_sheet(key, "global")) << key;
}

TEST(WindowStateFile, RoundTripAndBadEntriesLeftOut) {
  TempDir dir;
  // The folder "sub" doesn't exist yet, so the write has to create it.
  auto file = dir.path() / "sub" / ".window-state.json";
  // Between them the two windows give every flag both values, and each has a negative coordinate,
  // which is valid for a position though not for a size.
  WindowStates states = {
      {"main", {{1000, 700}, {-30, 200}, true, false, false, true}},
      {"anchor", {{360, 50}, {780, -20}, false, true, true, false}},
  };
  ASSERT_TRUE(write_window_states(file, states));
  EXPECT_EQ(read_window_states(file), states);
  // No temporary file may stay behind next to the finished one.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // One good entry stands beside one with a negative width and one that is a number instead of an
  // object. The bad ones are dropped singly, and "main" must survive them.
  std::ofstream(file) << R"({"main": {"width": 5, "height": 6, "x": 1, "y": 2, "maximized": false,
    "visible": true, "decorated": true, "fullscreen": false},
    "bad": {"width": -5, "height": 6, "x": 1, "y": 2, "maximized": false, "visible": true,
    "decorated": true, "fullscreen": false}, "worse": 3})";
  auto read_back = read_window_states(file);
  EXPECT_EQ(read_back.size(), 1u);
  EXPECT_EQ(read_back["main"].size, (Size{5, 6}));
  // A file that is empty, broken or not an object gives no states at all, and so does a missing
  // one below.
  for (const char *text : {"", "{", "[1]", "null"}) {
    std::ofstream(file) << text;
    EXPECT_TRUE(read_window_states(file).empty()) << text;
  }
  EXPECT_TRUE(read_window_states(dir.path() / "missing.json").empty());
}

// Each round puts one kind of unreadable content in place, writes new states over it, and expects
// the new file plus exactly one renamed copy of the old content.
TEST(WindowStateFile, AnUnreadableFileIsSetAsideBeforeItIsReplaced) {
  TempDir dir;
  const auto file = dir.path() / ".window-state.json";
  const WindowStates states = {{"main", {{800, 600}, {10, 20}, false, true, true, false}}};
  // Not UTF-8, a folder in its place, not JSON, JSON that is not an object: kept. An object is
  // read (its bad entries left out) and replaced as before.
  const std::string bad[] = {"{\"main\":\"\xFF\"}", "<dir>", "", "{", "[1]", "null"};
  for (const auto &text : bad) {
    SCOPED_TRACE(text);
    // Starting from nothing in each round is what lets the count of kept entries below be exactly
    // one.
    std::filesystem::remove_all(dir.path());
    if (text == "<dir>") {
      std::filesystem::create_directories(file);
      std::ofstream(file / "inside") << "notes";
    } else {
      std::filesystem::create_directories(dir.path());
      std::ofstream(file, std::ios::binary) << text;
    }
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_window_states(file, states));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_window_states(file), states);
    std::vector<std::filesystem::path> kept;
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
      if (e.path() != file)
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind(".window-state.json.unreadable-", 0), 0u);
    // The old content must be kept unchanged, and a folder must be moved along with what is inside
    // it.
    EXPECT_EQ(text == "<dir>" ? read(kept[0] / "inside") : read(kept[0]),
              text == "<dir>" ? "notes" : text);
    EXPECT_NE(said.find("Kept the unreadable file"), std::string::npos) << said;
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
  }
  // This is an object, so the file counts as readable although its only entry is bad: it is
  // replaced without a message and without a copy.
  std::ofstream(file) << R"({"worse": 3})";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_window_states(file, states));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The two entries are the states file and the copy kept in the loop's last round, so this write
  // has added none.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// The window is 800 by 600 in every case, so its far corner is the position plus that size. At
// (-790, -590) only that corner, near (10, 10), is on the first monitor, and this is enough.
TEST(WindowStateFile, PositionKeptOnlyWithACornerOnAMonitor) {
  std::vector<Monitor> monitors = {{"a", {0, 0}, {1920, 1080}, 1},
                                   {"b", {1920, 0}, {1280, 1024}, 1}};
  struct Case {
    Point position;
    bool on;
  };
  // The second monitor covers x from 1920 up to but not including 3200, so 3190 is on it and 3200
  // is not. At (-900, 100) the window ends at x = -100, left of both.
  for (auto [p, on] : {Case{{100, 100}, true}, Case{{-790, -590}, true}, Case{{3190, 1000}, true},
                       Case{{3200, 0}, false}, Case{{-900, 100}, false}, Case{{100, 2000}, false},
                       Case{{1900, 1050}, true}}) {
    WindowState s;
    s.position = p;
    EXPECT_EQ(on_a_monitor(s, {800, 600}, monitors), on) << p.x << "," << p.y;
  }
  // With no monitors there is nothing for a corner to be on, so the position is not kept.
  EXPECT_FALSE(on_a_monitor(WindowState{}, {800, 600}, {}));
}

TEST(Autostart, EntryRunsTheExecutableWithItsArgumentsQuoted) {
  TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  // The path holds a space, a double quote and a dollar sign: the space calls for quoting, and the
  // other two for escaping inside the quotes.
  Autostart a("Tessaline", "/opt/my apps/tes\"sa$line", {"--autostart"});
  EXPECT_EQ(a.entry_path().value(), dir.path() / "autostart" / "Tessaline.desktop");
  EXPECT_EQ(a.is_enabled().value(), false);
  ASSERT_TRUE(a.disable()); // nothing to remove is fine
  ASSERT_TRUE(a.enable());
  EXPECT_EQ(a.is_enabled().value(), true);
  auto text = read(*a.entry_path());
  // In the file, two backslashes stand before the quote and before the dollar sign. A desktop
  // entry is unescaped twice: the rule for strings turns the two into one, and the quoting rule of
  // Exec then uses up that one.
  EXPECT_NE(text.find("\nExec=\"/opt/my apps/tes\\\\\"sa\\\\$line\" \"--autostart\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  ASSERT_TRUE(a.disable());
  EXPECT_EQ(a.is_enabled().value(), false);
  unsetenv("XDG_CONFIG_HOME");
}

// A folder found, or the error's text.
std::string found(const Result<std::filesystem::path> &folder) {
  // Folding both outcomes into one string lets a table give a path or an error as its expected
  // value and compare them the same way.
  return folder ? folder->string() : "error: " + folder.error();
}

TEST(XdgHome, EachIsItsVariableWhenAbsoluteElseUnderAnAbsoluteHomeElseUnknown) {
  TempDir dir;
  const std::string home = (dir.path() / "home").string(), set = (dir.path() / "set").string();
  const std::optional<std::string> unset, relative = "relative/folder", empty = "";
  struct Row {
    XdgHome which;
    const char *variable;
    std::string under_home;
  };
  const Row rows[] = {{XdgHome::Data, "XDG_DATA_HOME", home + "/.local/share"},
                      {XdgHome::Config, "XDG_CONFIG_HOME", home + "/.config"},
                      {XdgHome::Cache, "XDG_CACHE_HOME", home + "/.cache"}};
  for (const auto &row : rows) {
    struct Case {
      std::optional<std::string> variable, home;
      std::string expected;
    };
    // A relative or empty variable counts as unset and is not joined to the current folder. HOME
    // is asked only then, and must itself be absolute, or the result is an error.
    const Case cases[] = {
        {set, home, set},
        {set, unset, set},
        {set, relative, set},
        {unset, home, row.under_home},
        {relative, home, row.under_home},
        {empty, home, row.under_home},
        {unset, unset, "error: unknown path"},
        {relative, unset, "error: unknown path"},
        {unset, relative, "error: unknown path"},
        {relative, relative, "error: unknown path"},
        {empty, empty, "error: unknown path"},
    };
    for (const auto &c : cases) {
      // Both variables are set before the lookup and last for one case only, so the rows don't
      // affect each other.
      EnvVar variable(row.variable, c.variable), home_var("HOME", c.home);
      EXPECT_EQ(found(xdg_home(row.which)), c.expected)
          << row.variable << "=" << c.variable.value_or("(unset)")
          << " HOME=" << c.home.value_or("(unset)");
    }
  }
}

TEST(XdgHome, EveryPlaceThatLooksOneUpAgreesWhenHomeIsUnsetOrRelative) {
  TempDir dir;
  // The same object is asked under every environment below and must give different answers, so it
  // has to look its folder up at each call and not when it is built.
  const Autostart autostart("Tessaline", "/usr/bin/tessaline", {});
  for (std::optional<std::string> variables : {std::optional<std::string>(), {"relative/xdg"}}) {
    EnvVar data("XDG_DATA_HOME", variables), config("XDG_CONFIG_HOME", variables),
        cache("XDG_CACHE_HOME", variables);
    for (std::optional<std::string> home : {std::optional<std::string>(), {"relative/home"}}) {
      SCOPED_TRACE("XDG variables " + variables.value_or("unset") + ", HOME " +
                   home.value_or("unset"));
      EnvVar home_var("HOME", home);
      EXPECT_EQ(found(application_data_directory()), "error: unknown path");
      EXPECT_EQ(found(autostart.entry_path()), "error: unknown path");
      EXPECT_EQ(found(platform::download_directory()), "error: unknown path");
      // The cache folder is the exception: without a usable home it falls back to a place under
      // /tmp instead of reporting an error.
      EXPECT_EQ(cache_directory(), "/tmp/.cache/Tessaline");
    }
    // Now HOME is absolute while the XDG variables are still unset or relative, so all four
    // lookups must settle on the home folder.
    EnvVar home_var("HOME", dir.path().string());
    EXPECT_EQ(found(application_data_directory()),
              (dir.path() / ".local/share/Tessaline").string());
    EXPECT_EQ(found(autostart.entry_path()),
              (dir.path() / ".config/autostart/Tessaline.desktop").string());
    // In this empty home the download folder is the home folder itself.
    EXPECT_EQ(found(platform::download_directory()), dir.path().string());
    EXPECT_EQ(cache_directory(), dir.path() / ".cache/Tessaline");
  }
}

TEST(Configuration, PermissionSetsAndOpenerScope) {
  auto c = build_app_context();
  EXPECT_EQ(c.version, "1.5.0");
  EXPECT_EQ(c.identifier, "Tessaline");
  // Stops the test if the count is wrong, since the next line takes the first window without a
  // check.
  ASSERT_EQ(c.declared_windows.size(), 1u);
  const auto &main = c.declared_windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Tessaline");
  EXPECT_EQ(main.width, 800.0);
  EXPECT_EQ(main.height, 600.0);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.file_drop);
  EXPECT_FALSE(main.x.has_value());
  // The update source is a build setting: none, or one https address with its key.
  ASSERT_LE(c.updater.endpoints.size(), 1u);
  // With no update source set, the loop has nothing to check and the test still passes.
  for (const auto &endpoint : c.updater.endpoints) {
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("/latest.json")) << endpoint;
    EXPECT_FALSE(c.updater.pubkey.empty());
  }

  struct Case {
    const char *label;
    const char *operation;
    bool allowed;
  };
  // Rights belong to the window's label, not to the operation alone: hiding a window is refused to
  // "main" but granted to "tray-quick-access". A label that isn't known gets nothing.
  for (auto [label, op, allowed] : {
           Case{"main", "plugin:autostart|enable", true},
           Case{"main", "plugin:opener|open_url", true},
           Case{"main", "plugin:window|hide", false},
           Case{"main", "plugin:event|listen", true},
           Case{"tray-quick-access", "plugin:window|hide", true},
           Case{"anchor-quick-access", "plugin:window|set_focus", true},
           Case{"tray-quick-access", "plugin:autostart|enable", false},
           Case{"anchor", "plugin:event|listen", false},
           Case{"anchor", "plugin:app|version", false},
           Case{"somebody", "plugin:app|version", false},
       })
    EXPECT_EQ(c.allows(label, op), allowed) << label << " " << op;

  for (auto [url, in] : {std::pair{"https://example.org/a", true},
                         {"http://x", true},
                         {"mailto:a@b", true},
                         {"tel:123", true},
                         {"ftp://x", false},
                         {"HTTPS://x", false},
                         {"file:///etc", false},
                         {"https:/x", false},
                         {"", false}})
    EXPECT_EQ(c.url_in_scope(url), in) << url;
}

} // namespace
