/*
 * Creates output files and writes buffers out completely, turning errno into display text.
 */
#include "file_output.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sablo::m3u8 {

std::expected<base::UniqueFd, std::string> create_file(const std::filesystem::path& path) {
  // The 0644 mode applies only when the file is created, and O_CLOEXEC keeps the descriptor out of
  // spawned programs.
  base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file) return std::unexpected(base::os_error_text(errno));
  return file;
}

std::expected<void, std::string> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    // An interrupted write is retried with the same data.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(base::os_error_text(errno));
    if (n == 0) return std::unexpected("failed to write whole buffer");
    // A short write leaves the rest for the next pass: for example, 5 of 8 bytes written leaves 3.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace sablo::m3u8
