/*
 * Checks where downloads are saved and under which name. The folder is worked out from HOME,
 * XDG_CONFIG_HOME and the user-dirs.dirs file, so those tests build a small home in a temporary
 * folder and point the environment at it before asking. The name tests fill a folder with entries
 * and check that the suggested name is reduced to a plain file name and numbered until it is free.
 */
#include "platform/user_dirs.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

using namespace tsl;
using tsl::testing::EnvVar;
using tsl::testing::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(DownloadDirectory, FollowsTheUserDirsFileAndFallsBackToTheHomeFolder) {
  TempDir dir;
  const fs::path home = dir.path() / "home", config = dir.path() / "config";
  // These folders have to exist: a configured folder that is missing gives the home folder, which
  // would hide whether the line was read correctly.
  fs::create_directories(home / "Downloads");
  fs::create_directories(home / "Herunter Laden");
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directories(config);
  struct Case {
    const char *name;
    std::optional<std::string> file; // the user-dirs.dirs text, none for no file
    fs::path expected;
  };
  const std::string elsewhere = (dir.path() / "elsewhere").string();
  const Case cases[] = {
      {"home relative",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
       home / "Downloads"},
      {"absolute, spaces and escapes",
       "XDG_DOWNLOAD_DIR=\"" + elsewhere +
           "\"\n  "
           "XDG_DOWNLOAD_DIR=\"$HOME/Herunter\\ Laden\"\n",
       home / "Herunter Laden"},
      {"absolute", "XDG_DOWNLOAD_DIR=\"" + elsewhere + "\"\n", dir.path() / "elsewhere"},
      {"the home folder itself", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", home},
      {"a folder that does not exist", "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n", home},
      {"a relative value", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", home},
      {"a commented line", "#XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home},
      {"no file", std::nullopt, home},
  };
  EnvVar home_var("HOME", home.string()), config_var("XDG_CONFIG_HOME", config.string());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise the "no file" case would read the text of the case before it. Removing a file that
    // is not there is no error.
    fs::remove(config / "user-dirs.dirs");
    if (c.file)
      std::ofstream(config / "user-dirs.dirs") << *c.file;
    auto found = platform::download_directory();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, c.expected);
  }
}

TEST(DownloadDirectory, ReadsTheConfigurationHomeOfTheEnvironment) {
  TempDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Downloads");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  EnvVar home_var("HOME", home.string());
  {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    EnvVar config_var("XDG_CONFIG_HOME", std::string("relative/config"));
    EXPECT_EQ(*platform::download_directory(), home / "Downloads");
  }
  {
    // An absolute path is taken even though nothing is there: the file under .config, which names
    // Downloads, is not consulted, and the answer is the home folder.
    EnvVar config_var("XDG_CONFIG_HOME", (dir.path() / "empty").string());
    EXPECT_EQ(*platform::download_directory(), home);
  }
  {
    // With neither variable set there is no folder to fall back to, so the result is an error.
    EnvVar no_home("HOME", std::nullopt), no_config("XDG_CONFIG_HOME", std::nullopt);
    auto found = platform::download_directory();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "unknown path");
  }
}

TEST(UnusedFileName, NumbersTheNameBeforeItsExtensionWhileItIsTaken) {
  TempDir dir;
  const fs::path d = dir.path();
  EXPECT_EQ(platform::unused_file_name(d, "workspace-a.json"), d / "workspace-a.json");
  std::ofstream(d / "workspace-a.json") << "{}";
  EXPECT_EQ(platform::unused_file_name(d, "workspace-a.json"), d / "workspace-a (1).json");
  std::ofstream(d / "workspace-a (1).json") << "{}";
  fs::create_directory(d / "workspace-a (2).json"); // any entry holds the name
  // The link's target does not exist, so a check that follows links would call this name free. It
  // is taken all the same, and the number moves on to 4.
  fs::create_symlink(d / "nowhere", d / "workspace-a (3).json");
  EXPECT_EQ(platform::unused_file_name(d, "workspace-a.json"), d / "workspace-a (4).json");

  std::ofstream(d / "notes") << "";
  // A leading dot does not start an extension, so the number goes after the whole name and not
  // before ".hidden".
  std::ofstream(d / ".hidden") << "";
  // "download" is the name used when the suggestion holds no file name, as with "sub/", "" and
  // "..". It is taken here, so those cases are numbered too; "passwd" is free and stays as it is,
  // without its folders.
  std::ofstream(d / "download") << "";
  struct Case {
    const char *suggested;
    const char *expected;
  };
  for (auto [suggested, expected] :
       {Case{"notes", "notes (1)"}, Case{".hidden", ".hidden (1)"},
        Case{"../../etc/passwd", "passwd"}, Case{"sub/", "download (1)"}, Case{"", "download (1)"},
        Case{"..", "download (1)"}})
    EXPECT_EQ(platform::unused_file_name(d, suggested), d / expected) << suggested;
}

} // namespace
