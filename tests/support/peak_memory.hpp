#pragma once
// The process's peak resident memory, and starting its count again, so that one test can show what a
// single request cost at most.

#include <cstdint>
#include <fstream>
#include <string>

namespace sablo::test {

// Starts the peak count again from the memory resident now.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident memory since the start or the last reset_peak_memory(), in bytes.
[[nodiscard]] inline std::uint64_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;  // the value is in kB
  }
  return 0;
}

inline constexpr std::uint64_t kMib = std::uint64_t{1} << 20;

}  // namespace sablo::test
