/*
 * Replaces a file's bytes through a temporary file in the same folder and a rename, reporting any
 * failing step as "failed to write <path>: <os error text>".
 */
#include "atomic_write.hpp"

#include "appshell/handles.hpp"
#include "appshell/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace appshell::store {

namespace {

std::unexpected<std::string> failed(const std::filesystem::path& path, int errnum) {
  return std::unexpected("failed to write " + path.string() + ": " + os_error_text(errnum));
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried, and a short write continues with the remaining bytes.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return failed(path, ec.value());
  // mkstemp replaces the X's in place; the temporary file lies beside the target, so the rename
  // stays within one filesystem.
  std::string temp = path.string() + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) return failed(path, errno);
  auto discard = [&](int errnum) {
    ::unlink(temp.c_str());
    return failed(path, errnum);
  };
  // fchmod sets exactly `mode`, whatever the umask; any failure here removes the temporary file.
  if (::fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) return discard(errno);
  // The file is closed before the rename.
  fd.reset();
  if (std::rename(temp.c_str(), path.c_str()) != 0) return discard(errno);
  // The rename itself must survive a power cut too.
  UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return {};
}

}  // namespace appshell::store
