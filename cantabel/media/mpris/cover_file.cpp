/*
 * Reads a cover from a file URI only when it names a regular file, checking both the path and the
 * opened descriptor so that no device or FIFO is read. A stat-based identity lets callers see
 * cheaply whether the file has changed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "media/mpris/cover.hpp"
#include "media/mpris/handles.hpp"

namespace cantabel::mpris {
namespace {

// Closes its descriptor on destruction; a negative value (a failed open) is left alone.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string FileCoverIdentity(const std::string& url) {
  const CharPtr path(g_filename_from_uri(url.c_str(), nullptr, nullptr));
  struct stat info {};
  // Non-file URIs, missing files and anything but a regular file have no identity.
  if (!path || ::stat(path.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  // Path, device, inode, size and both modification and change times: replacing, editing or
  // touching the file changes the identity.
  return std::string(path.get()) + '\n' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
         std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
         std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) + '.' +
         std::to_string(info.st_ctim.tv_nsec);
}

std::optional<CoverBytes> LoadFileCover(const std::string& url, std::uint64_t cap) {
  const CharPtr path(g_filename_from_uri(url.c_str(), nullptr, nullptr));
  if (!path) return std::nullopt;
  struct stat info {};
  // Looked at before opening, so that no device is ever opened; checked again on the open descriptor.
  if (::stat(path.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the path since the stat; O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const Fd fd(::open(path.get(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  CoverBytes cover;
  cover.size = static_cast<std::uint64_t>(info.st_size);
  // Over the cap the size is reported and nothing is read.
  if (cover.size > cap) return cover;
  cover.bytes.resize(cover.size);
  std::size_t filled = 0;
  while (filled < cover.bytes.size()) {
    const ssize_t got = ::read(fd.Get(), cover.bytes.data() + filled, cover.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    // End of file or an error ends the read; a file that shrank meanwhile gives fewer bytes.
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  cover.bytes.resize(filled);
  // The reported size is what was actually read.
  cover.size = filled;
  return cover;
}

}  // namespace cantabel::mpris
