#include <gtest/gtest.h>

#include <thread>

namespace {

// Two threads write one counter with nothing ordering them: the sanitizer reports the race
// whichever write comes first, and the report fails the test.
TEST(RaceCanary, TwoThreadsWriteOneCounterUnordered) {
  int counter = 0;
  std::thread other([&] { ++counter; });
  ++counter;
  other.join();
  EXPECT_GE(counter, 1);
}

} // namespace
