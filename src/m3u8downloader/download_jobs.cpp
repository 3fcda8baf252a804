#include "base/os_error.hpp"
#include "hls_stream.hpp"
#include "m3u8downloader/commands.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sablo::m3u8 {

namespace {

using namespace std::chrono_literals;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Output path, byte for byte, to the cancel flag of the job writing it; and every job until it has
// ended, for the program's exit.
class ActiveDownloads {
 public:
  // False once the program is closing: the job must end at once.
  [[nodiscard]] bool insert(const std::string& path, CancelFlag flag) {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    jobs_.insert_or_assign(path, flag);
    running_.push_back(std::move(flag));
    return true;
  }
  // The job no longer takes a cancel by its path.
  void remove(const std::string& path, const CancelFlag& flag) {
    std::lock_guard lock(mutex_);
    if (auto it = jobs_.find(path); it != jobs_.end() && it->second == flag) jobs_.erase(it);
  }
  // The job has ended, its clean-up done.
  void finish(const CancelFlag& flag) {
    std::lock_guard lock(mutex_);
    std::erase(running_, flag);
    ended_.notify_all();
  }
  void cancel(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (auto it = jobs_.find(path); it != jobs_.end()) it->second->store(true);
  }
  void cancel_all() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    for (const auto& flag : running_) flag->store(true);
    ended_.wait(lock, [&] { return running_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool closing_ = false;
  std::unordered_map<std::string, CancelFlag> jobs_;
  std::vector<CancelFlag> running_;
};

ActiveDownloads& active_downloads() {
  static auto* registry = new ActiveDownloads;  // never destroyed: jobs may still end during exit
  return *registry;
}

std::expected<std::filesystem::path, std::string> make_download_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  std::string name = (base / "sablo-download-XXXXXX").string();
  if (!::mkdtemp(name.data())) return std::unexpected(base::os_error_text(errno));
  return std::filesystem::path(name);
}

// What identifies a file's content for the cancel rule: absent, or its inode, size and change times.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileStamp stamp_of(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

}  // namespace

std::expected<void, std::string> process_video(appshell::Emitter& emitter, const ConverterPath& converter_path,
                                               std::string m3u8_url, std::string output_path, double duration_secs,
                                               const TestCaFile& test_ca_file) {
  // A relative path would be written into the download's folder, which is deleted; "-x" or a URL would
  // be read by the converter as an option or an output.
  if (!std::filesystem::path(output_path).is_absolute()) return std::unexpected("Output path must be absolute");

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  const FileStamp before = stamp_of(output_path);
  if (!active_downloads().insert(output_path, cancel)) return std::unexpected(kDownloadCancelled);
  struct Finish {
    const CancelFlag& flag;
    ~Finish() { active_downloads().finish(flag); }
  } finish{cancel};

  auto folder = make_download_folder();
  if (!folder) {
    active_downloads().remove(output_path, cancel);
    return std::unexpected(folder.error());
  }

  auto result = download_hls_stream(
      {emitter, converter_path, m3u8_url, output_path, *folder, *cancel, duration_secs, test_ca_file});

  active_downloads().remove(output_path, cancel);
  std::error_code ignored;
  std::filesystem::remove_all(*folder, ignored);

  if (cancel->load()) {
    std::this_thread::sleep_for(500ms);
    // Only what this job's converter wrote goes; a file that was there before and untouched stays.
    if (stamp_of(output_path) != before) std::filesystem::remove(output_path, ignored);
    return std::unexpected(kDownloadCancelled);
  }
  return result;
}

void cancel_download(const std::string& path) { active_downloads().cancel(path); }

void cancel_all_downloads() { active_downloads().cancel_all(); }

}  // namespace sablo::m3u8
