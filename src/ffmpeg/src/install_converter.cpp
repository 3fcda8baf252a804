/*
 * Installs the converter through a TemporaryFile, which is created beside the target, written,
 * flushed, made executable and then renamed over the target. The object removes its temporary name
 * when destroyed unless the rename succeeded, so each early return cleans up.
 */
#include "install_converter.hpp"

#include "base/handles.hpp"
#include "base/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace sablo::ffmpeg {

namespace {

constexpr mode_t kExecutableMode = 0755;

std::string create_error(int errnum) { return "Failed to create file: " + base::os_error_text(errnum); }
std::string write_error(int errnum) { return "Failed to write file: " + base::os_error_text(errnum); }

// A file under a unique name that is removed again unless it was renamed into place.
class TemporaryFile {
 public:
  static std::expected<TemporaryFile, std::string> create_beside(const std::filesystem::path& target) {
    // The file lives in the target's folder so the rename stays within one file system; mkostemp
    // replaces the six X characters with a unique suffix.
    std::string name = (target.parent_path() / ("." + target.filename().string() + "-XXXXXX")).string();
    // Close-on-exec: converters of running downloads must not inherit it.
    base::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return std::unexpected(create_error(errno));
    return TemporaryFile(std::move(name), std::move(fd));
  }

  // The moved-from object is marked as placed, so only the new owner unlinks the file.
  TemporaryFile(TemporaryFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::move(other.fd_)), placed_(std::exchange(other.placed_, true)) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!placed_) ::unlink(path_.c_str());
  }

  std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // Writes at most 1 GiB per call; a short write advances the span and loops again.
      const ssize_t written = ::write(fd_.get(), bytes.data(), std::min<std::size_t>(bytes.size(), 1u << 30));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return std::unexpected(write_error(errno));
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    // fsync runs before the rename so the content is on disk before the target name points at it;
    // errno comes from whichever call failed.
    if (::fsync(fd_.get()) != 0 || ::fchmod(fd_.get(), kExecutableMode) != 0)
      return std::unexpected(write_error(errno));
    return {};
  }

  std::expected<void, std::string> rename_to(const std::filesystem::path& target) {
    // The descriptor is closed before the rename. A failed rename leaves placed_ false, so the
    // destructor removes the temporary file.
    fd_.reset();
    if (::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(create_error(errno));
    placed_ = true;
    return {};
  }

 private:
  TemporaryFile(std::string path, base::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::string path_;
  base::UniqueFd fd_;
  bool placed_ = false;
};

}  // namespace

std::expected<void, std::string> install_converter(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> bytes) {
  auto file = TemporaryFile::create_beside(target);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write_all(bytes); !written) return written;
  return file->rename_to(target);
}

}  // namespace sablo::ffmpeg
