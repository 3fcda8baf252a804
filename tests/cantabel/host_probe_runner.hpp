#pragma once
// Runs the host probe (host_probe.cpp) on the built library.

#include <string>

namespace cantabel::testing {

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the probe in `mode`, with one more entry (NAME=value) in its environment.
[[nodiscard]] ProgramResult RunHostProbe(const std::string& mode, const std::string& environment_entry = "");

}  // namespace cantabel::testing
