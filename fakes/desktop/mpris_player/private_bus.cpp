/*
 * Gives the process a session bus of its own by running it again under dbus-run-session. The
 * environment marker set before exec makes the restarted process return at once. If exec fails, it
 * prints the error and exits with 127.
 */
#include "private_bus.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cantabel::testing {

void RunOnPrivateBus(int argc, char** argv) {
  if (std::getenv("CANTABEL_PRIVATE_BUS")) return;
  ::setenv("CANTABEL_PRIVATE_BUS", "1", 1);
  std::vector<char*> command = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
  command.insert(command.end(), argv, argv + argc);
  command.push_back(nullptr);
  ::execvp(command[0], command.data());
  std::perror("dbus-run-session");
  std::exit(127);
}

}  // namespace cantabel::testing
