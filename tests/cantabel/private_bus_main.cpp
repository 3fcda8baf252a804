// Every test that ctest runs (and the listing of the tests) gets a session bus of its own.
#include <gtest/gtest.h>

#include "private_bus.hpp"

int main(int argc, char** argv) {
  cantabel::testing::RunOnPrivateBus(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
