/*
 * Writes and reads whole files for the shell. write_file_atomically fills a temporary sibling,
 * syncs it and renames it over the target, so a reader sees either the old or the new content in
 * full. read_file reads any path, while read_regular_file refuses symlinks and anything but a
 * regular file. Failures come back as display texts built by failure from the OS error.
 */
#include "appshell/atomic_file.hpp"

#include "base/handles.hpp"
#include "base/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace appshell {

namespace {

// Gives "{what} {path}: {message} (os error {code})", e.g. "cannot write /a/b: ..." for a failed
// write.
std::string failure(std::string_view what, const std::filesystem::path& path, int errnum) {
  return std::string(what) + " " + path.string() + ": " + base::os_error_text(errnum);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                                       mode_t mode) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected("cannot create " + path.parent_path().string() + ": " + base::os_error_text(ec));

  // mkstemp replaces the six X's in place, so temp then names the created file; keeping it beside
  // the target keeps the rename on one file system, where it replaces the target in one step.
  std::string temp = path.string() + ".XXXXXX";
  base::UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) return std::unexpected(failure("cannot create a file beside", path, errno));
  // errno is saved before unlink, which may overwrite it; each failure after mkstemp removes the
  // temporary file so none is left beside the target.
  auto abandon = [&](std::string_view what) {
    int errnum = errno;
    ::unlink(temp.c_str());
    return std::unexpected(failure(what, path, errnum));
  };
  // mkstemp makes the file private; most of these files are ordinary user files.
  if (::fchmod(fd.get(), mode) != 0) return abandon("cannot set the mode of");
  // write may store fewer bytes than asked; the loop resumes from done, and EINTR repeats the
  // call.
  for (std::size_t done = 0; done < content.size();) {
    ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon("cannot write");
    done += static_cast<std::size_t>(n);
  }
  // The data reach the disk, and the descriptor is closed, before the rename makes them visible
  // under the target's name.
  if (::fsync(fd.get()) != 0) return abandon("cannot write");
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("cannot replace");
  // Syncing the folder makes the rename itself durable; failing to open or sync it does not change
  // the result.
  base::UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return {};
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(failure("cannot read", path, errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::expected<std::optional<std::string>, std::string> read_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  // A missing file is not an error: the caller gets an empty optional. ELOOP is what O_NOFOLLOW
  // gives for a symlink.
  if (!fd && errno == ENOENT) return std::nullopt;
  if (!fd && errno == ELOOP) return std::unexpected("not a regular file");
  if (!fd) return std::unexpected(base::os_error_text(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::unexpected(base::os_error_text(errno));
  if (!S_ISREG(status.st_mode)) return std::unexpected("not a regular file");
  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(base::os_error_text(errno));
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace appshell
