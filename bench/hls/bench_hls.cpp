// Benchmark helper with two modes, each run as its own process so that memory is measured per tool:
//   bench_hls serve DIR constant|jitter READY_FILE   serve DIR on loopback until standard input closes
//   bench_hls download URL OUTPUT CONVERTER          run one download job, print its timings to stderr

#include "http_test_server.hpp"
#include "m3u8downloader/commands.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

int serve(const fs::path& dir, const std::string& mode, const fs::path& ready_file) {
  // Held in memory, so that serving costs a copy and no file reads.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files["/" + entry.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
  }
  std::mutex random_mutex;
  std::mt19937 random(20261216);
  // Jitter: mostly 20 to 200 ms, one request in twenty waits 600 ms.
  std::uniform_int_distribution<int> spread(20, 200);
  std::uniform_int_distribution<int> slow(1, 20);
  sablo::test::HttpTestServer server([&](const sablo::test::RecordedRequest& request) {
    sablo::test::Answer answer;
    auto file = files.find(request.target);
    if (file == files.end()) {
      answer.status = 404;
      return answer;
    }
    answer.body = file->second;
    if (mode == "constant") {
      answer.delay = 100ms;
    } else {
      std::lock_guard lock(random_mutex);
      answer.delay = std::chrono::milliseconds(slow(random) == 1 ? 600 : spread(random));
    }
    return answer;
  });
  std::ofstream(ready_file) << server.base_url() << "\n";
  // Runs until the driver closes our standard input.
  for (int c; (c = std::getchar()) != EOF;) {
  }
  return 0;
}

class TimingEmitter : public appshell::Emitter {
 public:
  explicit TimingEmitter(Clock::time_point start) : start_(start) {}
  void emit(std::string_view, const nlohmann::json& payload) override {
    if (payload.get<int>() < 90) last_segment_ = Clock::now();
  }
  double fetch_seconds() const { return std::chrono::duration<double>(last_segment_ - start_).count(); }

 private:
  Clock::time_point start_;
  Clock::time_point last_segment_;
};

int download(const std::string& url, const std::string& output, const fs::path& converter) {
  auto start = Clock::now();
  TimingEmitter emitter(start);
  auto converter_path = [&] { return std::expected<fs::path, std::string>(converter); };
  auto result = sablo::m3u8::process_video(emitter, converter_path, url, output, 400);
  double total = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result) {
    std::cerr << "download failed: " << result.error() << "\n";
    return 1;
  }
  std::cerr << "fetch_seconds=" << emitter.fetch_seconds() << " total_seconds=" << total << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 5) return serve(argv[2], argv[3], argv[4]);
  if (mode == "download" && argc == 5) return download(argv[2], argv[3], argv[4]);
  std::cerr << "usage: bench_hls serve DIR constant|jitter READY_FILE | download URL OUTPUT CONVERTER\n";
  return 2;
}
