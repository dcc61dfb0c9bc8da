#include "desktop/autostart.h"
#include "support/test_world.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

using namespace tsl;
namespace fs = std::filesystem;

namespace {

struct Finished {
  int status = -1;
  std::string output; // standard output and error
};

// Runs a program found on the test's PATH with the test's environment plus `extra`.
Finished run(const std::vector<std::string> &args, const std::vector<std::string> &extra = {}) {
  std::vector<char *> argv;
  for (const auto &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  gchar **env = g_get_environ();
  for (const auto &e : extra) {
    auto eq = e.find('=');
    env = g_environ_setenv(env, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
  }
  gchar *out = nullptr;
  gchar *err = nullptr;
  gint wait_status = 0;
  GError *error = nullptr;
  Finished f;
  if (g_spawn_sync(SOURCE_DIR, argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                   &wait_status, &error)) {
    f.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128;
    f.output = std::string(out) + err;
  } else {
    f.output = error->message;
    g_error_free(error);
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return f;
}

Finished install_script(const std::string &action, const fs::path &prefix,
                        const std::vector<std::string> &extra = {}) {
  return run({"bash", "tools/install.sh", action, prefix.string()}, extra);
}

std::string read_file(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string built = BUILT_PROGRAM;

TEST(Install, PutsTheProgramIntoTheMenusAndUninstallTakesItAndItsLaunchAtLoginOut) {
  struct Case {
    std::string prefix; // under the test's temporary folder
    bool login_runs_installed;
    std::string exec_line;
  };
  const auto root = tsl::testing::test_world().tmp / "install";
  const std::vector<Case> cases = {
      {"local", true, "Exec=\"" + (root / "local/bin/tessaline").string() + "\""},
      // Blanks and a percent sign in the prefix: quoted, and no field code.
      {"my apps/100% local", true,
       "Exec=\"" + (root / "my apps/100%% local/bin/tessaline").string() + "\""},
      {"other", false, "Exec=\"" + (root / "other/bin/tessaline").string() + "\""},
      // Every character the Exec quoting escapes, and a letter beyond ASCII.
      {"it's \"$HOME\" \\ 5% caf\u00e9", true,
       "Exec=\"" + root.string() +
           "/it's \\\\\"\\\\$HOME\\\\\" \\\\\\\\ 5%% caf\u00e9/bin/tessaline\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.prefix);
    const fs::path prefix = root / c.prefix;
    const auto exe = prefix / "bin/tessaline";
    const auto entry = prefix / "share/applications/Tessaline.desktop";
    const auto icon = prefix / "share/icons/hicolor/scalable/apps/tessaline.svg";

    auto installed = install_script("install", prefix, {"EXECUTABLE=" + built});
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::file_size(exe), fs::file_size(built));
    EXPECT_EQ(read_file(icon), read_file(fs::path(SOURCE_DIR) / "ui/public/tessaline.svg"));
    auto text = read_file(entry);
    EXPECT_NE(text.find("\n" + c.exec_line + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStartupWMClass=Tessaline\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=tessaline\n"), std::string::npos) << text;
    auto valid = run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(valid.status, 0) << valid.output;
    EXPECT_EQ(valid.output, "");

    // Launch at login as the program writes it, for this or for another copy of the program.
    desktop::Autostart login("Tessaline", c.login_runs_installed ? exe : fs::path(built),
                             {"--autostart"});
    ASSERT_TRUE(login.enable());
    auto removed = install_script("uninstall", prefix);
    ASSERT_EQ(removed.status, 0) << removed.output;
    for (const auto &file : {exe, entry, icon})
      EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(login.is_enabled().value(), !c.login_runs_installed);
    ASSERT_TRUE(login.disable());
    // Uninstalling what is not there is no error.
    EXPECT_EQ(install_script("uninstall", prefix).status, 0);
  }
}

// The launch-at-login entry as a desktop starts it: GLib reads the entry file and starts the
// program its Exec line names, so the key file's escapes, the field codes and the quoting all
// have to come back to exactly the executable and "--autostart".
TEST(LaunchAtLogin, TheEntryStartsExactlyTheExecutableWhateverItsPath) {
  const auto root = tsl::testing::test_world().tmp / "login";
  for (const std::string folder :
       {"plain", "my apps", "100% sure", "say \"hi\"", "it's", "$HOME", "back\\slash", "caf\u00e9",
        "all of \"it's\" `$x` \\ 5% \u00e9"}) {
    SCOPED_TRACE(folder);
    const fs::path exe = root / folder / "tessaline", said = root / "argv";
    fs::create_directories(exe.parent_path());
    // A stand-in that writes the arguments it was started with, one a line.
    std::ofstream(exe) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >\"$ARGV_FILE.tmp\"\n"
                          "mv \"$ARGV_FILE.tmp\" \"$ARGV_FILE\"\n";
    fs::permissions(exe, fs::perms::owner_all);
    // GLib makes sure the program exists before it expands the field codes, so it looks for
    // the path with each '%' still doubled: a link there lets it go on. The link never runs:
    // the stand-in's "$0" would name it.
    std::string doubled;
    for (char c : exe.string())
      doubled += c == '%' ? "%%" : std::string(1, c);
    if (doubled != exe.string()) {
      fs::create_directories(fs::path(doubled).parent_path());
      fs::create_symlink(exe, doubled);
    }

    desktop::Autostart login("Tessaline", exe, {"--autostart"});
    ASSERT_TRUE(login.enable());
    const auto entry = login.entry_path().value();
    auto valid = run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(valid.status, 0) << valid.output;
    EXPECT_EQ(valid.output, "");

    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << read_file(entry);
    GAppLaunchContext *context = g_app_launch_context_new();
    g_app_launch_context_setenv(context, "ARGV_FILE", said.c_str());
    GError *error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, context, &error))
        << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(context);
    g_object_unref(info);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(said) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read_file(said), exe.string() + "\n--autostart\n") << read_file(entry);
    fs::remove(said);
    ASSERT_TRUE(login.disable());
  }
}

// Every file and folder under `root`, by its path below it: its kind, its permissions and, for a
// file, its bytes.
std::map<std::string, std::string> tree_of(const fs::path &root) {
  std::map<std::string, std::string> tree;
  for (const auto &item : fs::recursive_directory_iterator(root)) {
    auto &seen = tree[fs::relative(item.path(), root).string()];
    seen = std::to_string(static_cast<unsigned>(item.symlink_status().permissions()));
    if (item.is_regular_file())
      seen += " " + read_file(item.path());
    else if (!item.is_directory())
      seen += " neither a file nor a folder";
  }
  return tree;
}

// Packagers install with CMake: its install rules give the tree the install script gives, the
// entry's Exec written for the prefix given at install time, not the one configured.
TEST(Install, CMakeInstallsTheSameTreeAsTheInstallScript) {
  const auto root = tsl::testing::test_world().tmp / "cmake-install";
  struct Case {
    std::string prefix, exec_line;
  };
  const std::vector<Case> cases = {
      {"/opt/tsl", R"(Exec="/opt/tsl/bin/tessaline")"},
      {R"(/opt/my "apps" $x)", R"(Exec="/opt/my \\"apps\\" \\$x/bin/tessaline")"},
  };
  for (const auto &[prefix, exec_line] : cases) {
    SCOPED_TRACE(prefix);
    const auto by_cmake = root / "cmake", by_script = root / "script";
    auto installed = run({"cmake", "--install", BUILD_DIR, "--prefix", prefix},
                         {"DESTDIR=" + by_cmake.string()});
    ASSERT_EQ(installed.status, 0) << installed.output;
    auto scripted =
        install_script("install", prefix, {"DESTDIR=" + by_script.string(), "EXECUTABLE=" + built});
    ASSERT_EQ(scripted.status, 0) << scripted.output;

    const auto tree = tree_of(by_cmake);
    EXPECT_EQ(tree, tree_of(by_script));
    const auto entry =
        by_cmake / fs::path(prefix).relative_path() / "share/applications/Tessaline.desktop";
    EXPECT_NE(read_file(entry).find("\n" + exec_line + "\n"), std::string::npos)
        << read_file(entry);
    fs::remove_all(root);
  }
}

// What distributions ask of an executable: position-independent, its relocations read-only once
// loaded and bound at start-up, and stack protection in its code.
TEST(Build, TheOptimisedExecutableIsHardened) {
  if (!HARDENED)
    GTEST_SKIP() << "only optimised builds are hardened";
  auto header = run({"readelf", "--file-header", "--program-headers", "--dynamic", "--dyn-syms",
                     "--wide", built});
  ASSERT_EQ(header.status, 0) << header.output;
  const auto &text = header.output;
  EXPECT_NE(text.find("DYN (Position-Independent Executable file)"), std::string::npos);
  EXPECT_NE(text.find("GNU_RELRO"), std::string::npos);
  EXPECT_NE(text.find("BIND_NOW"), std::string::npos);
  EXPECT_NE(text.find(" UND __stack_chk_fail"), std::string::npos);
}

TEST(Install, RefusesAMissingProgramOrARelativePrefixAndWritesNothing) {
  const auto prefix = tsl::testing::test_world().tmp / "refused";
  auto missing = install_script("install", prefix, {"EXECUTABLE=" + (prefix / "nothing").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("no built program at"), std::string::npos) << missing.output;
  auto relative =
      run({"bash", "tools/install.sh", "install", "relative/prefix"}, {"EXECUTABLE=" + built});
  EXPECT_EQ(relative.status, 2);
  EXPECT_NE(relative.output.find("PREFIX must be an absolute path"), std::string::npos)
      << relative.output;
  EXPECT_FALSE(fs::exists(prefix));
  EXPECT_FALSE(fs::exists(fs::path(SOURCE_DIR) / "relative"));
}

} // namespace
