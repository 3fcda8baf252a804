#pragma once
// A host callback for tests that keeps every report, so that tests can wait for and read them.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cantabel::testing {

using namespace std::chrono_literals;

// Every report the callback received, in order.
class Reports {
 public:
  static void record(const char* json);
  [[nodiscard]] static std::vector<std::string> all();
  [[nodiscard]] static std::size_t count();
  // Waits until at least `n` reports have arrived.
  [[nodiscard]] static bool wait_for(std::size_t n, std::chrono::milliseconds timeout = 1min);
  static void clear();
  // Waits for a report that contains `text`; gives it, or "" on timeout.
  [[nodiscard]] static std::string wait_for_text(const std::string& text, std::chrono::milliseconds timeout = 1min);
  // Waits for a report for which `wanted` holds; gives it, or "" on timeout.
  [[nodiscard]] static std::string wait_for_report(const std::function<bool(const std::string&)>& wanted,
                                                   std::chrono::milliseconds timeout = 1min);
};

}  // namespace cantabel::testing
