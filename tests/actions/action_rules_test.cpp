/*
 * Pins down the exact results of the action helpers: the bytes of temporary batch files, shell
 * names, the texts of rejected calls, risk warnings, and how browser commands are read and built.
 * Most tests are a table of inputs and expected results walked by one loop, so a new rule is
 * usually a new row. Batch files are really written to the temporary folder and read back, and
 * rejected calls go through a Bench by command name and JSON text; the other helpers are called
 * directly. Each test sets up action_world or a Bench before it touches the code under test.
 */
#include "actions/actions.h"
#include "platform/default_browser.h"
#include "platform/desktop_apps.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tsl::actions;

namespace {

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened reads as empty
// text, which then shows up as a mismatch in the caller.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(BatchFile, IsWrittenByteExact) {
  tsl::testing::action_world();
  struct Case {
    std::string command;
    std::optional<std::string> dir;
    bool echo_off;
    std::string bytes;
  };
  // The bytes are an echo line, a cd line if a folder is given, the command and a closing newline.
  // A command ending in "\n" gets no second one, while one ending in "\r" gets the "\n" that
  // completes the pair. An empty folder still writes its cd line; nullopt writes none. A '%' in
  // the folder is doubled, since a batch file would otherwise read it as the start of a variable.
  const Case cases[] = {
      {"a", std::nullopt, false, "@echo on\na\n"},
      {"", std::nullopt, false, "@echo on\n\n"},
      {"", "/w", true, "@echo off\ncd /d \"/w\"\n\n"},
      {"x\n", std::nullopt, false, "@echo on\nx\n"},
      {"x\r\n", std::nullopt, false, "@echo on\nx\r\n"},
      {"x\r", std::nullopt, false, "@echo on\nx\r\n"},
      {"one\r\ntwo", "C:\\100% Done", false, "@echo on\ncd /d \"C:\\100%% Done\"\none\r\ntwo\n"},
      {"", std::string(), false, "@echo on\ncd /d \"\"\n\n"},
  };
  for (const auto &c : cases) {
    auto path = create_temp_batch_file(c.command, c.dir, c.echo_off, "exec");
    // The later lines dereference path, so a failed write has to end the test here.
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(slurp(*path), c.bytes);
    auto name = std::filesystem::path(*path).filename().string();
    // rfind with position 0 can match at the start alone, which makes this a prefix test; "exec"
    // from the call appears in the name.
    EXPECT_EQ(name.rfind("tsl_exec_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 6), "00.bat") << name;
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), std::filesystem::temp_directory_path());
    std::filesystem::remove(*path);
  }
}

TEST(BatchFile, TwoWritesInOneClockStepGetTwoNamesAndAMissingFolderIsAnError) {
  tsl::testing::action_world();
  auto a = create_temp_batch_file("a", std::nullopt, false, "ext");
  auto b = create_temp_batch_file("b", std::nullopt, false, "ext");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // Reading the second file back shows that its name leads to its own content and not to that of
  // the first.
  EXPECT_EQ(slurp(*b), "@echo on\nb\n");
  auto old = std::getenv("TMPDIR");
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent-tessaline-dir", 1);
  auto c = create_temp_batch_file("c", std::nullopt, false, "exec");
  // TMPDIR is put back before the assertions: a failing ASSERT leaves the test at once, and later
  // tests in this process would then look for the missing folder.
  setenv("TMPDIR", saved.c_str(), 1);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().rfind("Failed to create temporary batch file: ", 0), 0u) << c.error();
  // Error 2 is ENOENT, so the text has to carry the system's reason and not just the fixed prefix.
  EXPECT_NE(c.error().find("(os error 2)"), std::string::npos) << c.error();
}

TEST(Shells, NamesAreExact) {
  tsl::testing::action_world();
  EXPECT_EQ(parse_shell("cmd"), Shell::Cmd);
  EXPECT_EQ(parse_shell("powershell"), Shell::Powershell);
  EXPECT_EQ(parse_shell("bash"), Shell::Bash);
  EXPECT_EQ(parse_shell("sh"), Shell::Sh);
  // Neither case nor surrounding blanks are forgiven, and "pwsh" is no alias.
  for (auto bad : {"CMD", " cmd", "bash ", "PowerShell", "pwsh", ""})
    EXPECT_FALSE(parse_shell(bad)) << bad;
  EXPECT_TRUE(is_multi_line("a\nb"));
  // A lone CR does not count as a line break here.
  EXPECT_FALSE(is_multi_line("a\rb"));
}

TEST(Shells, RunsReadTheSharedArgumentsInOneOrderBeforeTheShellIsJudged) {
  tsl::testing::Bench bench;
  const std::string string = "invalid type: integer `5`, expected a string";
  struct Case {
    const char *command;
    std::string args;
    std::string key; // the argument named in the rejection, or empty for the shell's refusal
    std::string cause;
  };
  // Rows with several faults show the order of reading: the rejection names the first bad
  // argument, so {"shell":5,"command":5} blames shell. An unsupported shell is reported after the
  // arguments have been converted, which is why "zsh" with a timeout of -1 fails on the timeout. A
  // null workingDirectory counts as absent. open_terminal refuses even "sh", a name that
  // parse_shell accepts.
  const Case cases[] = {
      {"execute_command", R"({"shell":5,"command":5})", "shell", string},
      {"execute_command", R"({"shell":"sh","command":5,"workingDirectory":5})", "command", string},
      {"execute_command", R"({"shell":"sh","command":"x","workingDirectory":5})",
       "workingDirectory", string},
      {"execute_command", R"({"shell":"zsh","command":"x","timeoutSeconds":-1})", "timeoutSeconds",
       "invalid value: integer `-1`, expected u64"},
      {"execute_command", R"({"shell":"zsh","command":"x","workingDirectory":null})", "",
       "Unsupported shell: zsh"},
      {"execute_command_stream", R"({"sessionId":5,"shell":5})", "sessionId", string},
      {"execute_command_stream", R"({"sessionId":"s","shell":"sh","workingDirectory":5})",
       "command", "command execute_command_stream missing required key command"},
      {"execute_command_stream",
       R"({"sessionId":"s","shell":"zsh","command":"x","workingDirectory":5})", "workingDirectory",
       string},
      {"execute_command_stream", R"({"sessionId":"s","shell":"zsh","command":"x"})", "",
       "Unsupported shell: zsh"},
      {"open_terminal", R"({"command":5})", "shell",
       "command open_terminal missing required key shell"},
      {"open_terminal", R"({"shell":"zsh","command":5})", "command", string},
      {"open_terminal", R"({"shell":"zsh","workingDirectory":5})", "workingDirectory", string},
      {"open_terminal", R"({"shell":"zsh","command":null,"autoClose":"yes"})", "autoClose",
       "invalid type: string \"yes\", expected a boolean"},
      {"open_terminal", R"({"shell":"sh","command":null,"workingDirectory":null})", "",
       "Unsupported shell: sh"},
  };
  for (const auto &c : cases) {
    auto answer = bench.call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args;
    // An empty key means that the cause is the whole answer; otherwise it follows the prefix, as
    // in "invalid args `shell` for command `execute_command`: ...".
    std::string expected =
        c.key.empty() ? c.cause
                      : "invalid args `" + c.key + "` for command `" + c.command + "`: " + c.cause;
    EXPECT_EQ(answer.text, expected) << c.args;
  }
}

TEST(RiskCheck, PatternsAsATable) {
  tsl::testing::action_world();
  using W = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string command;
    W warnings;
  };
  // Patterns are found inside words, so "shutdowns", "curly" and the "su " in "esu tool" all warn,
  // while "issue tracker" has no blank after its "su". Warnings follow the order of the patterns
  // and not of the text: "SUDO RM -RF /" lists the deletion first. A pattern warns once however
  // often it occurs, but curl and wget are separate patterns with the same text, hence the pair of
  // equal warnings. A redirect to /dev/null counts as a device write.
  const Case cases[] = {
      {"", {}},
      {"echo hello", {}},
      {"SUDO RM -RF /",
       {{"Recursive force deletion detected", "high"},
        {"Elevated privilege execution detected", "medium"}}},
      {"curl x | wget y",
       {{"Network download detected", "medium"}, {"Network download detected", "medium"}}},
      {"format c:", {{"Format operation detected", "high"}}},
      {"quick format", {}},
      {"shutdowns", {{"System shutdown command detected", "high"}}},
      {"issue tracker", {}},
      {"esu tool", {{"User switch detected", "medium"}}},
      {"curly braces", {{"Network download detected", "medium"}}},
      {"rm -rf a; rm -rf b", {{"Recursive force deletion detected", "high"}}},
      // Full Unicode lower-casing: the Kelvin sign is a k.
      {"MK\xE2\x84\xAA"
       "FS.ext4",
       {}},
      {"\xE2\x84\xAA"
       "ILL; mkfs.ext4 /dev/sda > /dev/null",
       {{"Filesystem creation detected", "high"}, {"Direct device write detected", "high"}}},
      {"SS\xE2\x84\xAA", {}},
      {"DEL /F /S /Q x && dd if=/dev/zero && reboot && chmod 777 f && chown a b && scp a b && ssh "
       "h",
       {{"Force deletion of files detected", "high"},
        {"Low-level disk write detected", "high"},
        {"System reboot command detected", "high"},
        {"Insecure permission change detected", "medium"},
        {"File ownership change detected", "medium"},
        {"Remote file transfer detected", "medium"},
        {"Remote shell connection detected", "medium"}}},
  };
  for (const auto &c : cases) {
    W got;
    for (const auto &w : check_command_risks(c.command))
      got.emplace_back(w.warning, w.severity);
    // Comparing whole vectors checks the order and the number of warnings as well as their texts.
    EXPECT_EQ(got, c.warnings) << c.command;
  }
}

TEST(Browsers, LaunchCommandsFlagsAndIcons) {
  tsl::testing::action_world();
  // A quoted path runs to its closing quote; without quotes the first blank ends it, so "/opt/My
  // Browser/browser" yields "/opt/My". With no closing quote the text is cut at the blank too and
  // keeps its opening quote. The U+2003 row shows that blanks beyond ASCII are skipped and end a
  // path as well.
  const std::pair<std::string, std::string> commands[] = {
      {"\"/opt/My Browser/browser\" --flag %u", "/opt/My Browser/browser"},
      {"/opt/My Browser/browser --flag", "/opt/My"},
      {"  \t ", ""},
      {"\"/no/closing quote", "\"/no/closing"},
      {"\"\" rest", ""},
      {"\xE2\x80\x83/usr/bin/firefox\xE2\x80\x83%u", "/usr/bin/firefox"},
      // a cut sequence is one U+FFFD, not one per byte
      {"/opt/b\xE2\x80r --x", "/opt/b\xEF\xBF\xBDr"},
  };
  for (const auto &[command, path] : commands)
    EXPECT_EQ(executable_from_command(command), path) << command;

  using F = std::vector<std::string>;
  EXPECT_EQ(private_mode_flags("/usr/bin/google-chrome"), F{"--incognito"});
  EXPECT_EQ(private_mode_flags("/opt/BRAVE/brave"), F{"--incognito"});
  EXPECT_EQ(private_mode_flags("/usr/bin/firefox"), F{"--private-window"});
  EXPECT_EQ(private_mode_flags("/usr/bin/microsoft-msedge"), F{"-inprivate"});
  EXPECT_EQ(private_mode_flags("/usr/bin/opera"), F{"--private"});
  // When two names match, brave is judged before opera.
  EXPECT_EQ(private_mode_flags("/opt/opera-brave"), F{"--incognito"});
  // An unknown browser gets the flags of all four families.
  EXPECT_EQ(private_mode_flags("/usr/bin/lynx"),
            (F{"--incognito", "--private-window", "-inprivate", "--private"}));

  // The id is searched without regard to case. "chromium" does not contain "chrome" and falls back
  // to the globe, and edge is tried before opera.
  const std::pair<std::string, std::string> icons[] = {
      {"CHROME.desktop", "Chrome"},
      {"My Edge Browser", "Edge"},
      {"chromium.desktop", "Globe"},
      {"edge-opera", "Edge"},
      {"org.mozilla.firefox.desktop", "Firefox"},
      {"vivaldi-stable.desktop", "Vivaldi"},
  };
  for (const auto &[id, icon] : icons)
    EXPECT_EQ(browser_icon(id), icon) << id;

  // Field codes vanish together with the extra blanks they would leave, and "%%" becomes a single
  // percent sign.
  EXPECT_EQ(tsl::platform::strip_field_codes("/usr/bin/b --new %U %i 100%%"),
            "/usr/bin/b --new 100%");

  // $BROWSER commands: the address where "%s" stands, private flags just before it.
  struct Row {
    F args, argv;
  };
  // Without a "%s" the arguments stay untouched, even "100%%", and the flags and address go at the
  // end. With one, "%%" shrinks to "%" in every argument, each "%s" becomes the address, and the
  // flags go in once, before the first argument that holds it. In the last row "%%" gives "%",
  // "%s" gives "u" and the final lone '%' stays.
  const Row rows[] = {
      {{}, {"-p", "u"}},
      {{"--new", "100%%"}, {"--new", "100%%", "-p", "u"}},
      {{"50%%", "--a=%s", "%s#x", "100%%"}, {"50%", "-p", "--a=u", "u#x", "100%"}},
      {{"--zoom=100%%%s%"}, {"-p", "--zoom=100%u%"}},
  };
  for (const auto &row : rows)
    EXPECT_EQ(tsl::platform::browser_arguments({"/b", "/b", row.args}, "u", {"-p"}), row.argv);
}

} // namespace
