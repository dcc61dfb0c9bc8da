// An executable in a folder its user cannot write (installed by a package manager): the install
// says so and changes nothing. Root writes anywhere, so the install runs in a child that has
// dropped to an unprivileged user, as setpriv would.
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tsl::updater {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The install step run as user and group 65534 ("nobody"); its error text, or "" on success.
std::string replace_as_nobody(const fs::path &package, const fs::path &executable) {
  int out[2];
  if (::pipe(out) != 0)
    return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      _exit(2);
    auto r = replace_executable(package, executable);
    std::string text = r ? "" : r.error();
    (void)!::write(out[1], text.data(), text.size());
    _exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop";
  return text;
}

TEST(UpdaterInstall, AFolderThatCannotBeWrittenGivesAClearTextAndChangesNothing) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can drop to another user";
  testing::TempDir dir;
  // The unprivileged user must reach the folders: it only lacks the right to write the last one.
  for (fs::path p = dir.path(); p != p.root_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  fs::path bin = dir.path() / "bin", executable = bin / "tessaline";
  fs::create_directories(bin);
  std::ofstream(executable) << "old";
  fs::path package = dir.path() / "package";
  std::ofstream(package) << "new";
  fs::permissions(package, fs::perms::others_read, fs::perm_options::add);
  fs::permissions(bin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);

  std::string text = replace_as_nobody(package, executable);
  EXPECT_EQ(text, "Cannot install: the folder of the executable is not writable (" + bin.string() +
                      "): Permission denied (os error 13). Update the program the way it was "
                      "installed.");
  EXPECT_EQ(read_file(executable), "old");
  std::vector<fs::path> beside(fs::directory_iterator(bin), {});
  EXPECT_EQ(beside, std::vector<fs::path>{executable});

  // The same folder made writable for that user takes the new file.
  fs::permissions(bin, fs::perms::all);
  EXPECT_EQ(replace_as_nobody(package, executable), "");
  EXPECT_EQ(read_file(executable), "new");
}

} // namespace
} // namespace tsl::updater
