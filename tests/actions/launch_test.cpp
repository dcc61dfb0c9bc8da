#include "platform/process.h"
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tsl;
using namespace tsl::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Argv = std::vector<std::string>;

namespace {

class Launch : public ::testing::Test {
protected:
  // Terminals are looked up by name, so one left by an earlier case would change which is chosen.
  // Removing a file that is not there is no error.
  void SetUp() override {
    action_world();
    clear_records();
    for (auto t : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm",
                   "powershell", "pwsh"})
      fs::remove(action_world().bin / t);
    // Put back for each case, since one of them deletes it.
    install_standin("cmd.sh", "cmd");
  }
  // The count is checked apart from the arguments: a program that never started would otherwise
  // look the same as one started with no arguments. On no record the list is empty, so nothing is
  // indexed out of range.
  Argv only(const std::string &name) {
    auto all = recorded(name);
    EXPECT_EQ(all.size(), 1u) << name;
    return all.empty() ? Argv{} : all[0];
  }
  // As a member it is made anew for each case, and before SetUp() runs.
  Bench bench;
};

// The commands start a shell by the path the lookup gives, so expectations use the same lookup. A
// missing program yields its bare name, which then shows up in the failed comparison.
std::string found(const std::string &name) { return platform::find_program(name).value_or(name); }

TEST_F(Launch, ConsoleWindowsGetTheShellArgvOfTheirTables) {
  install_standin("record.sh", "x-terminal-emulator");
  install_standin("record.sh", "powershell");
  struct Case {
    std::string args;
    Argv argv; // after the emulator's -e
  };
  const std::string cmd = found("cmd"), powershell = found("powershell"), bash = found("bash");
  // The text to show arrives as $1 and is printed through %s, so it is never read as a format. The
  // shift then drops it, leaving the command with no positional parameters.
  const std::string show = R"(printf '\033[0;32m> %s\033[0m\n' "$1" && shift && )";
  // The trap stands on a line of its own because bash runs a -c text line by line: it is set
  // before the next line is even parsed, so it holds when that line fails or has a syntax error.
  const std::string keep = "trap 'exec bash' EXIT\n";
  // Line breaks are joined for the one-line forms: "a\nb's" becomes "a; b's" for PowerShell and
  // "a\nb" becomes "a && b" for bash, where a \r before the break stays. Quotes are escaped in
  // each shell's own way, so /Bob's files turns into '/Bob''s files' or '/Bob'\''s files'. For
  // cmd, autoClose chooses /C only when there is a command; without one the window stays open with
  // /K. Bash without a command gets neither the trap nor the green line.
  const Case cases[] = {
      {R"("shell":"cmd","command":"dir","workingDirectory":"C:\\Work Files")",
       {cmd, "/K", "cd /d \"C:\\Work Files\" && dir"}},
      {R"("shell":"cmd","autoClose":true)", {cmd, "/K"}},
      {R"("shell":"cmd","command":"dir","autoClose":true)", {cmd, "/C", "dir"}},
      {R"("shell":"cmd","command":null,"workingDirectory":"D")", {cmd, "/K", "cd /d \"D\""}},
      {R"("shell":"powershell")", {powershell, "-NoExit", "-Command"}},
      {R"("shell":"powershell","command":"a\nb's","workingDirectory":"/Bob's files","autoClose":true)",
       {powershell, "-Command",
        "cd '/Bob''s files'; Write-Host '> a; b''s' -ForegroundColor Green; a; b's"}},
      {R"("shell":"bash")", {bash, "-c", "bash"}},
      {R"("shell":"bash","workingDirectory":"/Bob's files")",
       {bash, "-c", "cd '/Bob'\\''s files' && bash"}},
      {R"("shell":"bash","command":"echo it's done")",
       {bash, "-c", keep + show + "echo it's done", bash, "echo it's done"}},
      {R"("shell":"bash","command":"a\nb","workingDirectory":"/w","autoClose":false)",
       {bash, "-c", keep + "cd '/w' && " + show + "a && b", bash, "a && b"}},
      {R"("shell":"bash","command":"a\r\nb & c | d > \"e\"","autoClose":true)",
       {bash, "-c", show + "a\r && b & c | d > \"e\"", bash, "a\r && b & c | d > \"e\""}},
      {R"("shell":"bash","command":"x","workingDirectory":"/Bob's files","autoClose":true)",
       {bash, "-c", "cd '/Bob'\\''s files' && " + show + "x", bash, "x"}},
  };
  for (const auto &c : cases) {
    clear_records();
    auto a = bench.call("open_terminal", "{" + c.args + "}");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, "null");
    Argv expected = {"-e"};
    expected.insert(expected.end(), c.argv.begin(), c.argv.end());
    EXPECT_EQ(only("x-terminal-emulator"), expected) << c.args;
  }
  // Shell names are matched exactly, so "Cmd" is refused just as an unknown shell is.
  EXPECT_EQ(bench.call("open_terminal", R"({"shell":"sh"})").text, "Unsupported shell: sh");
  EXPECT_EQ(bench.call("open_terminal", R"({"shell":"Cmd"})").text, "Unsupported shell: Cmd");
}

TEST_F(Launch, BashConsolesShowTheCommandInGreenThenRunItAsItIs) {
  install_standin("run.sh", "x-terminal-emulator");
  // The apostrophe and the space make the cd fail unless the folder is quoted properly.
  auto bobs = action_world().root.path() / "Bob's files";
  fs::create_directories(bobs);
  const std::string green = "\033[0;32m> ", plain = "\033[0m\n";
  struct Case {
    std::string command, shown, output;
    std::string more; // further arguments
  };
  // Nothing of the shown text is read as printf's format or as the shell's words, and the
  // command sees the positional parameters a bare bash -c gives it.
  const std::string tricky = R"x(printf '%s|' 100% "it's" 'a\b' "$(echo sub)" "$#" "$0" "$1")x";
  // printf repeats '%s|' for its seven arguments: 100%, it's, a\b, sub, then $# as 0, $0 as the
  // bash path and an empty $1, which gives the closing "||". A count of 1 would mean that the
  // shown text had not been shifted away.
  const Case cases[] = {
      {tricky, tricky, "100%|it's|a\\b|sub|0|" + found("bash") + "||", R"(,"autoClose":true)"},
      {"pwd\necho $#", "pwd && echo $#", bobs.string() + "\n0\n",
       R"(,"workingDirectory":)" + json::quote(bobs.string())},
  };
  for (const auto &c : cases) {
    clear_records();
    auto a = bench.call("open_terminal",
                        R"({"shell":"bash","command":)" + json::quote(c.command) + c.more + "}");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(only("x-terminal-emulator"), Argv{green + c.shown + plain + c.output}) << c.command;
  }
}

TEST_F(Launch, ABashConsoleKeptOpenTakesTheUsersInputWhateverTheCommandDid) {
  install_standin("type_line.sh", "x-terminal-emulator");
  const std::string green = "\033[0;32m> ", plain = "\033[0m\n", bash = found("bash");
  struct Case {
    std::string command, shown; // the window's text before the typed line's answer
  };
  const Case cases[] = {
      {"ls /nonexistent-dir",
       green + "ls /nonexistent-dir" + plain +
           "ls: cannot access '/nonexistent-dir': No such file or directory\n"},
      {"false\necho no", green + "false && echo no" + plain},
      {"echo hi # note", green + "echo hi # note" + plain + "hi\n"},
      {"echo it's", bash + ": -c: line 2: unexpected EOF while looking for matching `''\n"},
  };
  for (const auto &c : cases) {
    for (bool auto_close : {false, true}) {
      clear_records();
      auto a =
          bench.call("open_terminal", R"({"shell":"bash","command":)" + json::quote(c.command) +
                                          R"(,"autoClose":)" + (auto_close ? "true}" : "false}"));
      ASSERT_TRUE(a.ok) << a.text;
      auto window = only("x-terminal-emulator");
      ASSERT_EQ(window.size(), 1u) << c.command;
      // With autoClose only the missing answer is checked, since without the trap line bash's own
      // error texts may count lines differently.
      if (auto_close)
        EXPECT_EQ(window[0].find("after-42"), std::string::npos) << c.command << "\n" << window[0];
      else
        EXPECT_EQ(window[0], c.shown + "after-42\n") << c.command;
      // The typed line was the last input: the window's bash has ended with it.
      EXPECT_TRUE(children_gone()) << c.command;
    }
  }
}

// The check for the shell has to come before both the terminal's start and the writing of a batch
// file, as neither may be left behind by a refused call.
TEST_F(Launch, AConsoleForAShellThatIsNotInstalledIsRefusedBeforeAnyTerminalStarts) {
  install_standin("record.sh", "x-terminal-emulator");
  // PowerShell is already gone through SetUp(), so now neither of the two shells can be found.
  fs::remove(action_world().bin / "cmd");
  // Counts the batch files in the temporary folder by their prefix; the comparison adds 1 for a
  // match and 0 otherwise.
  auto ext_files = [] {
    std::size_t n = 0;
    for (const auto &e : fs::directory_iterator(fs::temp_directory_path()))
      n += e.path().filename().string().rfind("tsl_ext_", 0) == 0;
    return n;
  };
  // Other cases leave such files on purpose, so the count is compared with this one and not with
  // zero.
  auto before = ext_files();
  // The last case has two lines and would need a batch file, so it is the one that shows the order
  // of the checks.
  const std::pair<std::string, std::string> cases[] = {
      {R"("shell":"powershell")", "powershell"},
      {R"("shell":"powershell","command":"Get-Date","workingDirectory":"/w")", "powershell"},
      {R"("shell":"cmd","command":"dir","autoClose":true)", "cmd"},
      {R"("shell":"cmd","command":"echo a\necho b")", "cmd"},
  };
  for (const auto &[args, program] : cases)
    EXPECT_EQ(bench.call("open_terminal", "{" + args + "}").text,
              "Failed to open terminal: " + program + ": program not found")
        << args;
  // Asked before the records are read, as a child still running could yet write one.
  EXPECT_TRUE(children_gone());
  EXPECT_TRUE(recorded("x-terminal-emulator", 0).empty());
  EXPECT_EQ(ext_files(), before);
}

// A cmd command of several lines is not joined but written to a batch file, which the window runs.
// The file must outlast the call, because the terminal reads it on its own time.
TEST_F(Launch, MultiLineCmdConsoleLeavesItsExtBatchFile) {
  install_standin("record.sh", "x-terminal-emulator");
  auto a = bench.call("open_terminal",
                      R"({"shell":"cmd","command":"echo a\necho b","workingDirectory":"/w"})");
  ASSERT_TRUE(a.ok) << a.text;
  auto argv = only("x-terminal-emulator");
  // The four are -e, the cmd path, /K and the file. Stopping here on another count keeps the
  // indexing below in range.
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[2], "/K");
  EXPECT_EQ(fs::path(argv[3]).filename().string().rfind("tsl_ext_", 0), 0u);
  std::ifstream in(argv[3], std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The folder change comes before the command's lines, which keep their plain \n ends.
  EXPECT_EQ(content, "@echo off\ncd /d \"/w\"\necho a\necho b\n");
}

// Several terminals are installed at once so that the chosen one shows the order. Each has its own
// way of taking a command: -e for konsole, -- for gnome-terminal and -x for xfce4-terminal.
TEST_F(Launch, TerminalEmulatorsAreTriedInOrder) {
  install_standin("record.sh", "xterm");
  install_standin("record.sh", "konsole");
  ASSERT_TRUE(bench.call("open_terminal", R"({"shell":"bash"})").ok);
  EXPECT_EQ(only("konsole"), (Argv{"-e", found("bash"), "-c", "bash"}));
  clear_records();
  // konsole and xterm are still there, so gnome-terminal must come before both.
  install_standin("record.sh", "gnome-terminal");
  ASSERT_TRUE(bench.call("open_terminal", R"({"shell":"bash"})").ok);
  EXPECT_EQ(only("gnome-terminal"), (Argv{"--", found("bash"), "-c", "bash"}));
  clear_records();
  install_standin("record.sh", "xfce4-terminal");
  // With these two gone, xterm is the rival left, and xfce4-terminal must win over it.
  fs::remove(action_world().bin / "gnome-terminal");
  fs::remove(action_world().bin / "konsole");
  ASSERT_TRUE(bench.call("open_terminal", R"({"shell":"bash"})").ok);
  EXPECT_EQ(only("xfce4-terminal"), (Argv{"-x", found("bash"), "-c", "bash"}));
  for (auto t : {"xterm", "xfce4-terminal"})
    fs::remove(action_world().bin / t);
  // The machine's own emulators are out of the test's reach.
  EXPECT_EQ(bench.call("open_terminal", R"({"shell":"bash"})").text,
            "Failed to open terminal: program not found");
}

TEST_F(Launch, FilesOpenAsProgramsWithTheirArgumentsOrWithTheirHandler) {
  install_standin("record.sh", "tool");
  auto tool = (action_world().bin / "tool").string();
  // An empty argument, spaces, quotes and characters special to sh or cmd: all must arrive
  // unchanged, which they would not if a shell were put in between.
  const Argv tricky = {"", "a b", "$HOME", "x;y&z|w", "'\"", "%PATH%", "^!()<>"};
  // The list starts with the bracket, so a length above 1 means an element is already in and a
  // comma is due.
  std::string list = "[";
  for (const auto &a : tricky)
    list += (list.size() > 1 ? "," : "") + json::quote(a);
  list += "]";
  auto a = bench.call("open_file", R"({"path":)" + json::quote(tool) + R"(,"args":)" + list + "}");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(only("tool"), tricky);
  // Arguments left out, null or an empty list all start the program with none.
  for (auto args : {"", R"(,"args":null)", R"(,"args":[])"}) {
    clear_records();
    ASSERT_TRUE(bench.call("open_file", R"({"path":)" + json::quote(tool) + args + "}").ok);
    EXPECT_EQ(only("tool"), Argv{});
  }

  auto docs = action_world().root.path() / "R&D files";
  fs::create_directories(docs);
  std::ofstream(docs / "plan.txt") << "plain text\n";
  clear_records();
  // A file that is not a program goes to its handler, which gets the plain path; the arguments
  // given for it are dropped without an error.
  a = bench.call("open_file", R"({"path":)" + json::quote((docs / "plan.txt").string()) +
                                  R"(,"args":["ignored"]})");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(only("fakeopener"), Argv{(docs / "plan.txt").string()});
  clear_records();
  // A folder takes the same way as a document, although its execute bit is normally set.
  ASSERT_TRUE(bench.call("open_file", R"({"path":)" + json::quote(docs.string()) + "}").ok);
  EXPECT_EQ(only("fakeopener"), Argv{docs.string()});

  a = bench.call("open_file", R"({"path":"/no/such/file.txt"})");
  EXPECT_EQ(a.text, "Failed to open file: No such file or directory (os error 2)");
  // The length is given because the first byte is zero, which would otherwise end the text at once
  // and leave an empty file.
  std::ofstream(docs / "blob.bin", std::ios::binary) << std::string("\x00\x01\x02\xFF", 4);
  a = bench.call("open_file", R"({"path":)" + json::quote((docs / "blob.bin").string()) + "}");
  EXPECT_FALSE(a.ok);
  // Only the prefix is compared, so the cause may be worded freely.
  EXPECT_EQ(a.text.rfind("Failed to open file: ", 0), 0u);
}

TEST_F(Launch, BrowsersComeFromDesktopEntries) {
  auto a = bench.call("get_installed_browsers", "{}");
  ASSERT_TRUE(a.ok);
  auto v = json::parse(a.text, json::Mode::Arguments);
  std::vector<std::string> got;
  for (const auto &b : v->as_array())
    got.push_back(b.find("name")->as_string() + "|" + b.find("path")->as_string() + "|" +
                  b.find("icon")->as_string());
  std::sort(got.begin(), got.end());
  auto bin = action_world().bin.string();
  // The path with a space comes out whole and without quotes, so it can be handed back as
  // browserPath.
  EXPECT_EQ(got, (std::vector<std::string>{"Fake Browser|" + bin + "/fakebrowser|Globe",
                                           "Firefox Test|" + bin + "/fire fox|Firefox"}));
  // Checked on the raw text, as looking members up by name would not show that name is written
  // first.
  EXPECT_EQ(a.text.rfind("[{\"name\":", 0), 0u);
}

TEST_F(Launch, UrlsOpenByTheirWay) {
  const std::string url = "http://127.0.0.1:1/a?b=1&c=2|d;e=$(f)%PATH%'\"";
  auto fire = (action_world().bin / "fire fox").string();
  // A given browser, private: a name no row knows gets every private flag.
  ASSERT_TRUE(bench
                  .call("open_url_in_browser", R"({"url":)" + json::quote(url) +
                                                   R"(,"browserPath":)" + json::quote(fire) +
                                                   R"(,"privateMode":true})")
                  .ok);
  // "fire fox" is not taken for firefox. An unknown browser gets all four flags, with the address
  // last.
  EXPECT_EQ(only("fire fox"),
            (Argv{"--incognito", "--private-window", "-inprivate", "--private", url}));
  // Given by bare name and found on PATH; this one is known, so it gets its single flag.
  install_standin("record.sh", "firefox");
  clear_records();
  ASSERT_TRUE(bench
                  .call("open_url_in_browser",
                        R"({"url":"http://a","browserPath":"firefox","privateMode":true})")
                  .ok);
  EXPECT_EQ(only("firefox"), (Argv{"--private-window", "http://a"}));
  clear_records();
  ASSERT_TRUE(bench
                  .call("open_url_in_browser", R"({"url":)" + json::quote(url) +
                                                   R"(,"browserPath":)" + json::quote(fire) + "}")
                  .ok);
  EXPECT_EQ(only("fire fox"), (Argv{url}));
  // The default browser in private mode: its Exec's program with the flags.
  clear_records();
  ASSERT_TRUE(
      bench
          .call("open_url_in_browser",
                R"({"url":)" + json::quote(url) + R"(,"browserPath":"default","privateMode":true})")
          .ok);
  // The --new-window of the desktop entry is missing here: the private start takes the program
  // from Exec and leaves its arguments out.
  EXPECT_EQ(only("fakebrowser"),
            (Argv{"--incognito", "--private-window", "-inprivate", "--private", url}));
  // The system's handler of the scheme, through its desktop entry.
  for (auto args : {R"(,"browserPath":"default")", R"(,"privateMode":true)", ""}) {
    clear_records();
    auto a = bench.call("open_url_in_browser", R"({"url":)" + json::quote(url) + args + "}");
    ASSERT_TRUE(a.ok) << a.text;
    // Without browserPath, privateMode changes nothing: the handler starts with its entry's usual
    // arguments, as in the other two calls.
    EXPECT_EQ(only("fakebrowser"), (Argv{"--new-window", url})) << args;
  }
  // Only the exact word "default" is special. "Default" and the empty text are looked up as
  // program names, and the empty one leaves a gap in the message.
  EXPECT_EQ(bench.call("open_url_in_browser", R"({"url":"http://x","browserPath":"Default"})").text,
            "Failed to open URL in Default: program not found");
  EXPECT_EQ(bench.call("open_url_in_browser", R"({"url":"http://x","browserPath":""})").text,
            "Failed to open URL in : program not found");
  auto a = bench.call("open_url_in_browser", R"({"url":"nosuchscheme:thing"})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text.rfind("Failed to open URL: ", 0), 0u);
}

// A browser would read such an address as an option, so it is refused on each of the ways an
// address can take: a given browser, the default one in private mode, and the system's handler.
TEST_F(Launch, AUrlThatBeginsWithADashNeverReachesABrowser) {
  auto fire = (action_world().bin / "fire fox").string();
  // The second member is the start of the error, which differs by way: it names the given browser,
  // says "default browser" for a private default, and names none otherwise.
  const std::pair<std::string, std::string> cases[] = {
      {R"("url":"--foo=bar","browserPath":)" + json::quote(fire), "Failed to open URL in " + fire},
      {R"("url":"-inprivate","browserPath":)" + json::quote(fire) + R"(,"privateMode":true)",
       "Failed to open URL in " + fire},
      {R"("url":"--foo=bar","browserPath":"default","privateMode":true)",
       "Failed to open URL in default browser"},
      {R"("url":"--foo=bar","browserPath":"default")", "Failed to open URL"},
      {R"("url":"-")", "Failed to open URL"},
  };
  for (const auto &[args, prefix] : cases) {
    // The address is read back from the arguments, so the expected message cannot drift from the
    // case.
    auto url = json::parse("{" + args + "}", json::Mode::Arguments)->find("url")->as_string();
    EXPECT_EQ(bench.call("open_url_in_browser", "{" + args + "}").text,
              prefix + ": not an absolute URL: " + url)
        << args;
  }
  EXPECT_TRUE(children_gone());
  EXPECT_TRUE(recorded("fire fox", 0).empty());
  EXPECT_TRUE(recorded("fakebrowser", 0).empty());
  // A dash inside, or no scheme at all, is still the browser's to judge.
  for (auto url : {"example.com", "a-b--c"}) {
    clear_records();
    ASSERT_TRUE(bench
                    .call("open_url_in_browser", R"({"url":)" + json::quote(url) +
                                                     R"(,"browserPath":)" + json::quote(fire) + "}")
                    .ok);
    // Both reach the browser as written, with no scheme added.
    EXPECT_EQ(only("fire fox"), Argv{url});
  }
}

TEST_F(Launch, ABrowserThatExistsButCannotRunGivesTheSystemsText) {
  auto dir = action_world().root.path() / "browser folder";
  auto plain = action_world().root.path() / "browser.txt";
  fs::create_directories(dir);
  std::ofstream(plain) << "#!/bin/sh\n";
  // Sets exactly read and write, so the script has its #! line but may not be executed.
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::string path, cause;
  };
  // A path that exists but cannot be executed, be it a folder or a plain file, gives the system's
  // error 13. A missing path and a name not on PATH both give "program not found".
  const Case cases[] = {{dir.string(), "Permission denied (os error 13)"},
                        {plain.string(), "Permission denied (os error 13)"},
                        {(dir / "none").string(), "program not found"},
                        {"no-such-browser", "program not found"}};
  for (const auto &c : cases) {
    for (auto is_private : {"false", "true"}) {
      EXPECT_EQ(bench
                    .call("open_url_in_browser", R"({"url":"http://a","browserPath":)" +
                                                     json::quote(c.path) + R"(,"privateMode":)" +
                                                     is_private + "}")
                    .text,
                "Failed to open URL in " + c.path + ": " + c.cause);
    }
  }
}

TEST_F(Launch, ManyLaunchesLeaveNoZombieAndNoDescriptor) {
  install_standin("record.sh", "x-terminal-emulator");
  install_standin("record.sh", "tool");
  auto tool = (action_world().bin / "tool").string();
  auto fire = (action_world().bin / "fire fox").string();
  auto text = action_world().root.path() / "n.txt";
  std::ofstream(text) << "x";
  // One round over every kind of launch these tests use, and the browser list. A failed ASSERT
  // leaves just the lambda, so the rounds after it still run.
  auto once = [&] {
    ASSERT_TRUE(bench.call("open_terminal", R"({"shell":"bash","command":"true"})").ok);
    ASSERT_TRUE(bench.call("open_file", R"({"path":)" + json::quote(tool) + "}").ok);
    ASSERT_TRUE(bench.call("open_file", R"({"path":)" + json::quote(text.string()) + "}").ok);
    ASSERT_TRUE(bench
                    .call("open_url_in_browser",
                          R"({"url":"http://a","browserPath":)" + json::quote(fire) + "}")
                    .ok);
    ASSERT_TRUE(bench
                    .call("open_url_in_browser",
                          R"({"url":"http://a","browserPath":"default","privateMode":true})")
                    .ok);
    ASSERT_TRUE(bench.call("open_url_in_browser", R"({"url":"http://a"})").ok);
    ASSERT_TRUE(bench.call("get_installed_browsers", "{}").ok);
  };
  // One round goes ahead of the count, so that descriptors opened on first use and then kept are
  // not taken for a leak.
  once();
  ASSERT_TRUE(children_gone());
  auto fds = open_descriptor_count();
  // A single descriptor lost per round would put the count 15 above the one taken before.
  for (int i = 0; i < 15; ++i)
    once();
  EXPECT_TRUE(children_gone());
  // Ended children that nobody has waited for are counted apart from the total, so a failure tells
  // unreaped children from running ones.
  EXPECT_EQ(zombie_children(), 0u);
  EXPECT_EQ(child_count(), 0u);
  // Polled, as descriptors may be closed a little after the last child has gone.
  EXPECT_TRUE(eventually([&] { return open_descriptor_count() == fds; }))
      << open_descriptor_count() << " descriptors, " << fds << " before";
}

} // namespace
