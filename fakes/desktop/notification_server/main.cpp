// The fake notification server as a program for end-to-end tests: appends each notification as one
// JSON line to the file it is given, and runs until it is stopped.

#include "notification_server.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORD_FILE\n", argv[0]);
    return 2;
  }
  std::mutex mutex;
  std::string record = argv[1];
  sablo::test::NotificationServer server([&](const nlohmann::json& call) {
    std::lock_guard lock(mutex);
    std::ofstream(record, std::ios::app) << call.dump() << "\n";
  });
  if (!server.owns_name()) {
    std::fprintf(stderr, "could not own org.freedesktop.Notifications\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
