// Media-session library benchmark, on a session bus of its own with fake MPRIS players:
//  1. latency from a player's change (its PropertiesChanged sent) to the callback that carries it,
//     over 100 title changes at random moments; median and p95 (targets: 250 ms and 450 ms);
//  2. the process's CPU use over 60 s with three idle players whose covers are 100 to 500 KB (target: 1 %).
// The library runs with its production timing (1 s tick, 200 ms debounce). `bench_media latency` or
// `bench_media idle` runs one part.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loaded_library.hpp"
#include "player_process.hpp"
#include "private_bus.hpp"

namespace {

using namespace std::chrono_literals;
using cantabel::testing::LoadedLibrary;
using cantabel::testing::PlayerProcess;

std::mutex g_mutex;
std::condition_variable g_cv;
std::string g_awaited;
long long g_seen_at_ns = 0;
int g_reports = 0;

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void on_report(const char* json) {
  const long long at = now_ns();
  std::lock_guard lock(g_mutex);
  ++g_reports;
  if (!g_awaited.empty() && g_seen_at_ns == 0 && std::string_view(json).find(g_awaited) != std::string_view::npos) {
    g_seen_at_ns = at;
    g_cv.notify_all();
  }
}

// Names the text that the next awaited report carries.
void expect(const std::string& text) {
  std::lock_guard lock(g_mutex);
  g_awaited = text;
  g_seen_at_ns = 0;
}

// Gives the moment a report carried the expected text, or 0 after the timeout.
long long wait_seen() {
  std::unique_lock lock(g_mutex);
  g_cv.wait_for(lock, 5s, [] { return g_seen_at_ns != 0; });
  g_awaited.clear();
  return g_seen_at_ns;
}

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string cover_file(const std::string& folder, std::size_t size, std::mt19937& random) {
  const std::string path = folder + "/cover-" + std::to_string(size) + ".png";
  std::string bytes = "\x89PNG\r\n\x1a\n";
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xFF));
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void latency(std::mt19937& random) {
  PlayerProcess player(MPRIS_PLAYER, "latency");
  player.command("title start");
  player.command("artist Bench");
  player.command("status Playing");
  LoadedLibrary library(CANTABEL_LIBRARY);
  expect("\"name\":\"start\"");
  library.register_callback(&on_report);
  wait_seen();
  std::uniform_int_distribution<int> pause_ms(0, 1000);
  std::vector<double> latencies_ms;
  for (int change = 0; change < 100; ++change) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    const std::string title = "change " + std::to_string(change);
    expect("\"name\":\"" + title + "\"");
    const long long sent = player.command("title " + title);
    const long long seen = wait_seen();
    if (seen == 0) {
      std::printf("change %d never arrived\n", change);
      continue;
    }
    latencies_ms.push_back(static_cast<double>(seen - sent) / 1e6);
  }
  library.unregister_callback();
  std::sort(latencies_ms.begin(), latencies_ms.end());
  const auto at = [&](double q) { return latencies_ms[static_cast<std::size_t>(q * (latencies_ms.size() - 1))]; };
  std::printf("latency over %zu changes: median %.1f ms (target <= 250), p95 %.1f ms (target <= 450), max %.1f ms\n",
              latencies_ms.size(), at(0.5), at(0.95), latencies_ms.back());
}

void idle_cpu(std::mt19937& random) {
  char pattern[] = "/tmp/cantabel-bench-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  std::vector<std::unique_ptr<PlayerProcess>> players;
  const std::size_t sizes[] = {100'000, 300'000, 500'000};
  for (std::size_t i = 0; i < 3; ++i) {
    auto player = std::make_unique<PlayerProcess>(MPRIS_PLAYER, "idle" + std::to_string(i));
    player->command("title Idle " + std::to_string(i));
    player->command("artist Bench");
    player->command("length 240000000");
    player->command("status Playing");
    player->command("art file://" + cover_file(folder, sizes[i], random));
    players.push_back(std::move(player));
  }
  LoadedLibrary library(CANTABEL_LIBRARY);
  expect("Idle 2");
  library.register_callback(&on_report);
  wait_seen();
  const int reports_before = g_reports;
  const double cpu_before = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(60s);
  const double cpu = cpu_seconds() - cpu_before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int reports = 0;
  {
    std::lock_guard lock(g_mutex);
    reports = g_reports - reports_before;
  }
  library.unregister_callback();
  std::printf(
      "idle CPU with three players (covers 100, 300, 500 KB): %.2f %% of one core over %.0f s "
      "(target < 1 %%), %d reports\n",
      100.0 * cpu / wall, wall, reports);
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  cantabel::testing::RunOnPrivateBus(argc, argv);
  std::mt19937 random(2024);
  const std::string_view only = argc > 1 ? argv[1] : "";  // "latency" or "idle" runs one part
  if (only != "idle") latency(random);
  if (only != "latency") idle_cpu(random);
  return 0;
}
