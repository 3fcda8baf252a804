#pragma once
// Lines from a pipe, read 8 KiB at a time: a line ends at '\n', a '\r' before it goes too, and a line
// must be valid UTF-8. Optionally waits with a time-out, so a silent writer cannot hold the reader.

#include <chrono>
#include <optional>
#include <string>

namespace sablo::m3u8 {

class LineReader {
 public:
  enum class Result { Line, End, TimedOut, NotUtf8, Error };

  explicit LineReader(int fd) : fd_(fd) {}

  // `line` holds the line for Result::Line; error() the text for Result::NotUtf8 and Result::Error.
  [[nodiscard]] Result next(std::string& line, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool take_line(std::string& line);
  int fd_;
  std::string buffer_;
  bool at_end_ = false;
  std::string error_;
};

}  // namespace sablo::m3u8
