// The browser behind "default" and the list of installed browsers, each case in a probe process
// of its own: its PATH (the case's stand-ins and the tools they use), its desktop entries, its
// mimeapps.list and its BROWSER are all it sees, whatever the machine has installed.
#include "platform/process.h"
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace tsl;
using namespace tsl::testing;
namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

namespace {

// The folder paths are built from root, and members are initialised in the order they are
// declared, so root must stay first.
struct ProbeWorld {
  TempDir root;
  fs::path bin = root.path() / "bin";
  fs::path tools = root.path() / "tools";
  fs::path apps = root.path() / "data-home" / "applications";
  fs::path config = root.path() / "config";
  std::vector<std::string> extra_env;

  // Makes the folders the probe will be shown. The cache folder and the two no-system folders
  // named in run() are not made, so no machine-wide entries or defaults come in through them.
  ProbeWorld() {
    for (const auto &dir : {bin, tools, apps, config, root.path() / "home"})
      fs::create_directories(dir);
    // What the recording stand-in runs besides its shell.
    for (auto tool : {"basename", "mv"}) {
      // A tool that is not found fails the test but does not stop the constructor, so the result
      // is checked again before it is dereferenced.
      auto found = platform::find_program(tool);
      EXPECT_TRUE(found) << tool;
      if (found)
        fs::create_symlink(*found, tools / tool);
    }
  }
  // The copy fails on a name that is already there, so a name can be put into a world just once.
  // The mode is set explicitly so that the copy can be executed.
  void standin(const std::string &name) {
    fs::copy_file(fs::path(TSL_STANDIN_DIR) / "record.sh", bin / name);
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  // The stream is a temporary and closes at the end of the statement, so the entry is complete on
  // disk before a probe can read it. A second call with the same id replaces the first.
  void entry(const std::string &id, const std::string &body) {
    std::ofstream(apps / id) << "[Desktop Entry]\nType=Application\n" << body;
  }
  // Lands in the folder that run() passes as XDG_CONFIG_HOME, where GIO looks for the user's
  // defaults. The id has to name an entry written by entry().
  void default_http(const std::string &id) {
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=" << id << "\n";
  }

  // ok tells a "resolved " answer from a "rejected " one; text is what follows that word.
  struct Answer {
    bool ok;
    std::string text;
  };
  // Starts the probe with one command and its JSON arguments and waits for it to end. The
  // environment is built from nothing rather than added to the test's own.
  Answer run(const std::string &command, const std::string &args) {
    std::vector<std::string> env = {
        "HOME=" + (root.path() / "home").string(),
        "XDG_DATA_HOME=" + (root.path() / "data-home").string(),
        "XDG_CONFIG_HOME=" + config.string(),
        "XDG_CACHE_HOME=" + (root.path() / "cache").string(),
        "XDG_DATA_DIRS=" + (root.path() / "no-system-data").string(),
        "XDG_CONFIG_DIRS=" + (root.path() / "no-system-config").string(),
        "PATH=" + bin.string() + ":" + tools.string(),
        "TSL_RECORD_DIR=" + action_world().records.string(),
    };
    // BROWSER comes in here alone, so a world that sets none leaves the variable undefined for the
    // probe.
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // These pointers lead into the strings of env, so env must not grow or change from here until
    // the spawn is over.
    std::vector<char *> envp;
    for (auto &e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    // Spawning takes non-const char pointers, hence local copies that own writable text.
    std::string probe = TSL_COMMAND_PROBE, name = command, arguments = args;
    char *argv[] = {probe.data(), name.data(), arguments.data(), nullptr};
    gchar *out = nullptr;
    gchar *err = nullptr;
    gint status = 0;
    GError *error = nullptr;
    // Without a search flag GLib does not look through PATH, so the probe must be given as a path.
    // The call returns after the probe has exited and its output has been read.
    bool spawned = g_spawn_sync(nullptr, argv, envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                &err, &status, &error);
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    // A failed spawn leaves out null, which becomes an empty text and ends in the failure below.
    std::string text = out ? out : "";
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << (err ? err : "");
    g_free(out);
    g_free(err);
    g_clear_error(&error);
    // For example, "rejected Failed to open URL" gives ok false and the text "Failed to open URL".
    // Output with neither prefix fails the test and comes back whole.
    for (std::string prefix : {"resolved ", "rejected "})
      if (text.rfind(prefix, 0) == 0)
        return {prefix == "resolved ", text.substr(prefix.size())};
    ADD_FAILURE() << "probe said: " << text;
    return {false, text};
  }
};

// Holds characters a shell would act on (&, $(x) and both quotes), so finding it unchanged in a
// record shows that it travelled as one argument.
const std::string url = "http://127.0.0.1:1/p?a=1&b=$(x)'\"";
const Argv all_flags = {"--incognito", "--private-window", "-inprivate", "--private"};

// Takes a by value, so all_flags itself stays as it is.
Argv plus(Argv a, const Argv &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cases fill this by position, so the order of the fields matters.
struct World {
  bool gio_default = false; // mimeapps.list names fakebrowser.desktop for http
  bool alternative = false; // x-www-browser, a link to the stand-in "firefox"
  std::string browser_variable;
  bool installed = false; // one desktop entry of a browser, "chromium-test"
};

void build(ProbeWorld &w, const World &s) {
  w.standin("fakebrowser");
  w.entry("fakebrowser.desktop", "Name=Fake\nExec=" + (w.bin / "fakebrowser").string() +
                                     " --new-window %u\nMimeType=x-scheme-handler/http;\n");
  // The entry claims the http scheme by itself, so without mimeapps.list it could still be taken
  // as the handler or listed as a browser. It is therefore removed, not merely left unnamed.
  if (s.gio_default)
    w.default_http("fakebrowser.desktop");
  else
    fs::remove(w.apps / "fakebrowser.desktop");
  w.standin("firefox");
  if (s.alternative)
    fs::create_symlink(w.bin / "firefox", w.bin / "x-www-browser");
  w.standin("my-chrome");
  w.standin("my chrome");
  if (!s.browser_variable.empty()) {
    // "<bin>" stands for the stand-ins' folder.
    std::string value = s.browser_variable;
    if (auto at = value.find("<bin>"); at != std::string::npos)
      value.replace(at, 5, w.bin.string());
    w.extra_env.push_back("BROWSER=" + value);
  }
  w.standin("chromium-test");
  // The entry has the WebBrowser category but no MimeType, so it can be found as an installed
  // browser and not as the handler of http.
  if (s.installed)
    w.entry("chromium-test.desktop",
            "Name=Chromium Test\nExec=" + (w.bin / "chromium-test").string() +
                " --new-tab %U\nCategories=Network;WebBrowser;\n");
}

} // namespace

TEST(DefaultBrowser, FallsBackAsTheDesktopDoes) {
  action_world();
  // With all four sources present, the first must win; the later cases take sources away from the
  // front to show which one comes next.
  const auto all = World{true, true, "my-chrome --new %s", true};
  struct Case {
    std::string what;
    World setup;
    std::string program; // the stand-in that must be started
    Argv argv, private_argv;
  };
  // In the shell-words case the value splits at the colon into "my-chrome --new 'half", whose
  // quote never closes, and "'<bin>/my chrome' --title 'a b' %s", which is used. In private mode a
  // $BROWSER command keeps its own arguments and gets the flag just before the address, while a
  // desktop entry's --new-window or --new-tab is dropped for the flags.
  const Case cases[] = {
      {"the GIO default first", all, "fakebrowser", {"--new-window", url}, plus(all_flags, {url})},
      {"then the x-www-browser alternative",
       {false, true, "my-chrome --new %s", true},
       "x-www-browser",
       {url},
       {"--private-window", url}},
      {"then $BROWSER, its first command that exists",
       {false, false, "no-such-browser %s:my-chrome --new %s", true},
       "my-chrome",
       {"--new", url},
       {"--new", "--incognito", url}},
      {"$BROWSER without %s gets the address last",
       {false, false, "my-chrome --new", true},
       "my-chrome",
       {"--new", url},
       {"--new", "--incognito", url}},
      {"$BROWSER entries are read as shell words, one that cannot be read is passed over",
       {false, false, "my-chrome --new 'half:'<bin>/my chrome' --title 'a b' %s", true},
       "my chrome",
       {"--title", "a b", url},
       {"--title", "a b", "--incognito", url}},
      {"then the first installed browser",
       {false, false, "no-such-browser", true},
       "chromium-test",
       {"--new-tab", url},
       plus(all_flags, {url})},
  };
  // Both firefox and its link are listed, as a start is recorded under the name it was called by.
  const std::string standins[] = {"fakebrowser", "x-www-browser", "firefox",
                                  "my-chrome",   "my chrome",     "chromium-test"};
  for (const auto &c : cases) {
    for (bool is_private : {false, true}) {
      SCOPED_TRACE(c.what + (is_private ? " (private)" : ""));
      ProbeWorld w;
      build(w, c.setup);
      // The records folder belongs to action_world() and outlives the ProbeWorld, so the round
      // before must be wiped.
      clear_records();
      auto a = w.run("open_url_in_browser", R"({"url":)" + json::quote(url) +
                                                R"(,"browserPath":"default","privateMode":)" +
                                                (is_private ? "true" : "false") + "}");
      ASSERT_TRUE(a.ok) << a.text;
      auto got = recorded(c.program);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], is_private ? c.private_argv : c.argv);
      for (const auto &other : standins) {
        if (other != c.program) {
          // Looked at without waiting, after the expected program's record has been read.
          EXPECT_TRUE(recorded(other, 1, std::chrono::milliseconds(0)).empty()) << other;
        }
      }
    }
  }

  // Nothing at all to open web addresses with; and an address that is no web address never goes
  // to a browser.
  ProbeWorld none;
  build(none, {});
  for (auto args : {R"({"url":"http://a/"})", R"({"url":"http://a/","browserPath":"default"})",
                    R"({"url":"http://a/","browserPath":"default","privateMode":true})"}) {
    EXPECT_EQ(none.run("open_url_in_browser", args).text,
              "Failed to open URL: no application handles URLs of the scheme http")
        << args;
  }
  ProbeWorld some;
  // The alternative and $BROWSER could both be started here, so the refusal comes from the scheme
  // and not from a lack of browsers.
  build(some, {false, true, "my-chrome", true});
  clear_records();
  EXPECT_EQ(some.run("open_url_in_browser", R"({"url":"mailto:a@b.c"})").text,
            "Failed to open URL: no application handles URLs of the scheme mailto");
  for (const auto &other : standins) {
    EXPECT_TRUE(recorded(other, 1, std::chrono::milliseconds(0)).empty()) << other;
  }
}

TEST(DefaultBrowser, InstalledBrowsersNeedAProgramAndShowTheirIdWithoutAName) {
  action_world();
  ProbeWorld w;
  w.standin("named");
  w.standin("nameless");
  w.entry("named.desktop",
          "Name=Named\nExec=" + (w.bin / "named").string() + " %u\nCategories=WebBrowser;\n");
  // Listed for its http MimeType alone, without the category. The program's name has no "chrome"
  // in it, so the Chrome icon is owed to the id.
  w.entry("nameless-chrome.desktop",
          "Exec=" + (w.bin / "nameless").string() + "\nMimeType=x-scheme-handler/http;\n");
  w.entry("no-exec.desktop", "Name=No Exec\nCategories=WebBrowser;\n");
  w.entry("missing.desktop",
          "Name=Missing\nExec=" + (w.bin / "gone").string() + " %u\nCategories=WebBrowser;\n");
  // Has a program that exists, but neither the category nor a web scheme, so it must stay out.
  w.entry("editor.desktop",
          "Name=Editor\nExec=" + (w.bin / "named").string() + "\nMimeType=text/plain;\n");
  auto a = w.run("get_installed_browsers", "{}");
  ASSERT_TRUE(a.ok) << a.text;
  auto list = json::parse(a.text, json::Mode::Arguments);
  ASSERT_TRUE(list);
  std::vector<std::string> got;
  for (const auto &b : list->as_array())
    got.push_back(b.find("name")->as_string() + "|" + b.find("path")->as_string() + "|" +
                  b.find("icon")->as_string());
  // The order of the list is not part of what is checked.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Named|" + (w.bin / "named").string() + "|Globe",
                                           "nameless-chrome.desktop|" +
                                               (w.bin / "nameless").string() + "|Chrome"}));
}
