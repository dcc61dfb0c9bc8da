#include "core/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A line of its own text per thread and number, shorter than a pipe keeps whole (PIPE_BUF).
std::string line_of(int thread, int number) {
  return "thread " + std::to_string(thread) + " line " + std::to_string(number) + " " +
         std::string(1500, static_cast<char>('a' + thread));
}

TEST(LogLine, LinesLoggedByManyThreadsAtOnceArriveWholeOnTheErrorStream) {
  // The error stream becomes a pipe that a reader drains while the threads log.
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(pipe_ends[1], STDERR_FILENO), STDERR_FILENO);
  ::close(pipe_ends[1]);
  std::string got;
  std::thread reader([&] {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<std::size_t>(n));
  });

  constexpr int threads = 8, lines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < lines; ++i)
        tsl::log_line(line_of(t, i));
    });
  for (auto &w : writers)
    w.join();
  // Putting the old stream back closes the pipe's last write end: the reader then sees its end.
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  reader.join();
  ::close(pipe_ends[0]);

  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), '\n');
  std::vector<std::string> seen;
  for (std::size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1)
    seen.push_back(got.substr(at, end - at));
  std::vector<std::string> expected;
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < lines; ++i)
      expected.push_back(line_of(t, i));
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(seen == expected) << "lines torn apart or lost: " << seen.size() << " lines";
}

TEST(LogLine, FormatTextBuildsAsPrintfDoes) {
  EXPECT_EQ(tsl::format_text("x=%g y=%g height=%u", 700.0, -64.5, 864u),
            "x=700 y=-64.5 height=864");
  EXPECT_EQ(tsl::format_text("%s", std::string(5000, 'z').c_str()), std::string(5000, 'z'));
  EXPECT_EQ(tsl::format_text("%s", ""), "");
}

} // namespace
