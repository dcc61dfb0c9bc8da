// The main of every test program: the test world is in place before the first test and before
// GoogleTest lists or filters anything.
#include "support/test_world.h"

#include <gmock/gmock.h>

int main(int argc, char **argv) {
  tsl::testing::test_world();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
