// The fake file manager as a program for end-to-end tests: on the session bus, appends each ShowItems
// call's item URIs as one JSON array line to the file it is given, and runs until it is stopped.

#include "file_manager.hpp"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>

int main(int argc, char** argv) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (argc != 2 || bus == nullptr) {
    std::fprintf(stderr, "usage: %s RECORD_FILE (with DBUS_SESSION_BUS_ADDRESS set)\n", argv[0]);
    return 2;
  }
  // Signals are blocked before the fake's thread starts, so that only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::string record = argv[1];
  std::optional<sablo::test::FakeFileManager> manager;
  try {
    manager.emplace(bus, [&](const std::vector<std::string>& uris) {
      std::ofstream(record, std::ios::app) << nlohmann::json(uris).dump() << "\n";
    });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
