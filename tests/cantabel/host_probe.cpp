// A host process for the library's tests of how a process ends.
//   cantabel_host_probe exit-registered LIBRARY  registers, waits for a report (prints "reported"), then
//                                                 returns from main with the callback still registered
//   cantabel_host_probe no-bus LIBRARY           registers, unregisters and unloads; prints "unloaded" when
//                                                 the library is no longer mapped
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "loaded_library.hpp"

namespace {

std::mutex g_reportMutex;
std::condition_variable g_reportCv;
bool g_reported = false;
cantabel::testing::LoadedLibrary* g_library = nullptr;  // never unloaded: the process just ends

void on_report(const char*) {
  std::lock_guard lock(g_reportMutex);
  g_reported = true;
  g_reportCv.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc != 3) return 2;
  const std::string mode = argv[1], path = argv[2];
  if (mode == "exit-registered") {
    g_library = new cantabel::testing::LoadedLibrary(path);
    g_library->register_callback(&on_report);
    bool reported = false;
    {
      std::unique_lock lock(g_reportMutex);
      reported = g_reportCv.wait_for(lock, 1min, [] { return g_reported; });
    }
    std::puts(reported ? "reported" : "silent");
    return 0;
  }
  if (mode == "no-bus") {
    {
      cantabel::testing::LoadedLibrary library(path);
      library.register_callback(&on_report);
      // The unregister joins the setup, so its error line is written however soon this comes.
      library.unregister_callback();
    }
    if (!cantabel::testing::LoadedLibrary::is_mapped(path)) std::puts("unloaded");
    return 0;
  }
  return 2;
}
