// A host process for the library's tests of how a process ends.
//   cantabel_host_probe exit-registered LIBRARY  registers, waits for a report (prints "reported"), then
//                                                 returns from main with the callback still registered
//   cantabel_host_probe no-bus LIBRARY           registers, unregisters and unloads; prints "unloaded" when
//                                                 the library is no longer mapped
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "loaded_library.hpp"

namespace {

std::atomic<bool> g_reported = false;
cantabel::testing::LoadedLibrary* g_library = nullptr;  // never unloaded: the process just ends

void on_report(const char*) { g_reported = true; }

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc != 3) return 2;
  const std::string mode = argv[1], path = argv[2];
  if (mode == "exit-registered") {
    g_library = new cantabel::testing::LoadedLibrary(path);
    g_library->register_callback(&on_report);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!g_reported && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    std::puts(g_reported ? "reported" : "silent");
    return 0;
  }
  if (mode == "no-bus") {
    {
      cantabel::testing::LoadedLibrary library(path);
      library.register_callback(&on_report);
      std::this_thread::sleep_for(300ms);
      library.unregister_callback();
    }
    if (!cantabel::testing::LoadedLibrary::is_mapped(path)) std::puts("unloaded");
    return 0;
  }
  return 2;
}
