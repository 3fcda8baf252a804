// Runs the tests on a session bus of their own: the process starts itself again under dbus-run-session,
// so every test that ctest runs (and the listing of the tests) gets a fresh bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (!std::getenv("CANTABEL_PRIVATE_BUS")) {
    ::setenv("CANTABEL_PRIVATE_BUS", "1", 1);
    std::vector<char*> command = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    command.insert(command.end(), argv, argv + argc);
    command.push_back(nullptr);
    ::execvp(command[0], command.data());
    std::perror("dbus-run-session");
    return 127;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
