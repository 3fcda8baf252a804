/*
 * Implements the buffered line reader. next() first serves any whole line already in the buffer.
 * Otherwise it optionally polls, reads up to 8 KiB and appends it, and loops until it has a line,
 * the end, a time-out or an error. After the end, a final unterminated remainder comes back as one
 * last line.
 */
#include "line_reader.hpp"

#include "base/utf8.hpp"

#include "base/os_error.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sablo::m3u8 {

namespace {

constexpr std::size_t kReadSize = 8 * 1024;
constexpr char kInvalidUtf8[] = "stream did not contain valid UTF-8";

}  // namespace

bool LineReader::take_line(std::string& line) {
  std::size_t end = buffer_.find('\n');
  // Without a newline, a line is handed out only once input has ended and bytes remain: for
  // example, a buffer of "ab" at the end yields "ab".
  if (end == std::string::npos && !(at_end_ && !buffer_.empty())) return false;
  std::size_t cut = end == std::string::npos ? buffer_.size() : end + 1;
  line.assign(buffer_, 0, end == std::string::npos ? buffer_.size() : end);
  buffer_.erase(0, cut);
  // A '\r' is stripped only before a '\n', never from a final unterminated line.
  if (end != std::string::npos && line.ends_with('\r')) line.pop_back();
  return true;
}

LineReader::Result LineReader::next(std::string& line, std::optional<std::chrono::milliseconds> timeout) {
  for (;;) {
    if (take_line(line)) {
      if (base::is_valid_utf8(line)) return Result::Line;
      // The bad line has already left the buffer, so another call moves on to the next line.
      error_ = kInvalidUtf8;
      return Result::NotUtf8;
    }
    if (at_end_) return Result::End;
    if (timeout) {
      pollfd p{fd_, POLLIN, 0};
      // The time-out restarts on each pass, so a wait can exceed it when data trickles in without
      // a newline.
      int ready = ::poll(&p, 1, static_cast<int>(timeout->count()));
      if (ready == 0) return Result::TimedOut;
      if (ready < 0 && errno == EINTR) continue;
    }
    char chunk[kReadSize];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = base::os_error_text(errno);
      return Result::Error;
    }
    if (n == 0) {
      // Later passes serve any buffered remainder before returning End.
      at_end_ = true;
    } else {
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace sablo::m3u8
