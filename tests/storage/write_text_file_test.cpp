/*
 * These tests pin down how text files are saved and read: a save replaces the whole content, a
 * failed one leaves the old file and no leftovers, and errors carry the system's text. Each test
 * that touches files works in its own temporary directory, checking content with slurp and
 * leftovers with names. The last test needs no disk; it checks that temporary names can be built
 * from a target, process id and counter, and that the process id can be read back.
 */
#include "platform/utf8.h"
#include "storage/file_io.h"
#include "storage/temporary_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tsl;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names(const fs::path &dir) {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator(dir))
    out.push_back(e.path().filename());
  // Directory iteration has no specified order, so the names are sorted before they are compared.
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST(WriteTextFile, ReplacesTheWholeContentAndKeepsThePermissions) {
  tsl::testing::TempDir tmp;
  fs::path file = tmp.path() / "x.json";
  ASSERT_TRUE(storage::write_text_file(file, "a long first content").ok());
  ::chmod(file.c_str(), 0640);
  // The second text is shorter on purpose: writing over the old bytes without truncating would
  // leave the first text's tail behind.
  ASSERT_TRUE(storage::write_text_file(file, "short").ok());
  EXPECT_EQ(slurp(file), "short");
  struct stat st {};
  ::stat(file.c_str(), &st);
  // The mask drops the file type bits from st_mode and keeps the permission and set-id bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"x.json"});
}

TEST(WriteTextFile, ASaveThatFailsPartWayLeavesTheOldFileWhole) {
  tsl::testing::TempDir tmp;
  fs::path file = tmp.path() / "w.json";
  ASSERT_TRUE(storage::write_text_file(file, "old content").ok());

  // A file size limit makes the write stop part-way with EFBIG, as a full disk would.
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default SIGXFSZ ends the process; when it is ignored, the write returns EFBIG instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit drops, so the process may raise it again without privileges.
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto r = storage::write_text_file(file, std::string(1000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  // The checks wait until the limit and handler are restored, because a failed ASSERT returns at
  // once and both settings are process-wide.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "File too large (os error 27)");
  EXPECT_EQ(slurp(file), "old content");
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"w.json"});
}

TEST(WriteTextFile, ReadsFailWithTheSystemText) {
  tsl::testing::TempDir tmp;
  EXPECT_EQ(storage::read_text_file(tmp.path()).error(), "Is a directory (os error 21)");
  EXPECT_EQ(storage::read_text_file(tmp.path() / "none").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(storage::write_text_file(tmp.path() / "none" / "x", "t").error(),
            "No such file or directory (os error 2)");
  // One bad byte and one cut-off sequence (E2 82) each become a single U+FFFD. The literals are
  // split because b and c would otherwise be read as further hex digits.
  EXPECT_EQ(platform::utf8_lossy("a\xFF"
                                 "b\xE2\x82"
                                 "c\xF0\x9F\x98\x80"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xF0\x9F\x98\x80");
  EXPECT_FALSE(platform::is_valid_utf8("\xED\xA0\x80")); // a surrogate
  EXPECT_FALSE(platform::is_valid_utf8("\xC0\xAF"));     // overlong
}

TEST(WriteTextFile, TemporaryNamesFitWhereTheTargetFitsAndTellTheirProcess) {
  const std::string euro = "\xE2\x82\xAC";
  std::string euros;
  // This gives 84 signs, 252 bytes. With ".json" and the tail ".1.0.tmp", 257 - 8 - 1 = 248 bytes
  // remain for the stem, which is no multiple of 3, so a plain byte cut would split a character.
  while (euros.size() < 250)
    euros += euro;
  const std::string targets[] = {
      "preferences.json",   "a.json",           "x",
      ".window-state.json", "active-theme.txt", std::string(250, 'w') + ".json",
      euros + ".json"};
  for (const auto &target : targets) {
    for (pid_t pid : {1, 4194304}) {
      for (unsigned long long counter : {0ull, 18446744073709551615ull}) {
        auto name = storage::temporary_file_name(target, pid, counter);
        std::string tail = "." + std::to_string(pid) + "." + std::to_string(counter) + ".tmp";
        SCOPED_TRACE(name);
        // A target shorter than the tail leaves an empty stem, and the name is then one dot plus
        // the tail.
        EXPECT_LE(name.size(), std::max(target.size(), tail.size() + 1));
        EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
        EXPECT_EQ(name[0], '.');
        // The stem is the target's, cut short, and still UTF-8.
        auto stem = name.substr(1, name.size() - tail.size() - 1);
        EXPECT_EQ(target.rfind(stem, 0), 0u);
        EXPECT_TRUE(platform::is_valid_utf8(stem));
        EXPECT_EQ(storage::temporary_file_owner(name), pid);
      }
    }
  }
  // The tail ".42.7.tmp" takes 9 of the target's 16 bytes and the leading dot one, leaving 6 for
  // "prefer". Below, an 11-byte tail exceeds the 10-byte target, so no stem is left.
  EXPECT_EQ(storage::temporary_file_name("preferences.json", 42, 7), ".prefer.42.7.tmp");
  EXPECT_EQ(storage::temporary_file_name("stats.json", 1234, 0), "..1234.0.tmp");
  // An empty stem still needs both dots, so ".1.2.tmp" has no owner. Process id 0, one too large
  // for pid_t, and text after ".tmp" are refused too.
  for (auto other : {"", ".", "..tmp", ".tmp", ".1.2.tmp", ".w.1.x.tmp", ".w.x.1.tmp", "w.1.2.tmp",
                     ".w.0.1.tmp", ".w.1.2.tmp.json", ".w.12345678901.2.tmp"})
    EXPECT_EQ(storage::temporary_file_owner(other), std::nullopt) << other;
}
