#include "src/log.hpp"

#include <cstdio>
#include <string>

namespace cantabel {
namespace {

// One write per line, so that lines of different threads do not interleave.
void WriteLine(std::FILE* stream, const std::string& line) noexcept {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void LogError(std::string_view message, std::string_view function, std::source_location where) noexcept {
  try {
    std::string line = "[Error] ";
    if (!function.empty()) {
      line.append(function).append("::").append(std::to_string(where.line())).append(" - ");
    }
    line.append(message).push_back('\n');
    WriteLine(stderr, line);
  } catch (...) {
    // A line that cannot be built is dropped: logging never fails its caller.
  }
}

void LogInfo(std::string_view message) noexcept {
  try {
    std::string line = "[Info] ";
    line.append(message).push_back('\n');
    WriteLine(stdout, line);
  } catch (...) {
  }
}

}  // namespace cantabel
