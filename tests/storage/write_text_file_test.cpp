#include "storage/file_io.h"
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
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST(WriteTextFile, ReplacesTheWholeContentAndKeepsThePermissions) {
  tsl::testing::TempDir tmp;
  fs::path file = tmp.path() / "x.json";
  ASSERT_TRUE(storage::write_text_file(file, "a long first content").ok());
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(storage::write_text_file(file, "short").ok());
  EXPECT_EQ(slurp(file), "short");
  struct stat st {};
  ::stat(file.c_str(), &st);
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
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto r = storage::write_text_file(file, std::string(1000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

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
  EXPECT_EQ(storage::lossy_utf8("a\xFF"
                                "b\xE2\x82"
                                "c\xF0\x9F\x98\x80"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xF0\x9F\x98\x80");
  EXPECT_FALSE(storage::is_valid_utf8("\xED\xA0\x80")); // a surrogate
  EXPECT_FALSE(storage::is_valid_utf8("\xC0\xAF"));     // overlong
}
