#include "store_file.hpp"

#include "appshell/atomic_file.hpp"
#include "base/os_error.hpp"

#include <fstream>
#include <sstream>

namespace appshell::store {

std::expected<void, std::string> check_store_name(std::string_view name) {
  bool plain = !name.empty() && name != "." && name != ".." &&
               name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
  if (!plain) return std::unexpected("invalid store name: " + std::string(name));
  return {};
}

std::expected<nlohmann::json, std::string> read_store_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    int errnum = errno;
    if (errnum == ENOENT) return nlohmann::json::object();
    return std::unexpected("failed to read store file " + path.string() + ": " + base::os_error_text(errnum));
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto content = nlohmann::json::parse(bytes.str(), nullptr, false);
  if (content.is_discarded() || !content.is_object())
    return std::unexpected("failed to parse store file " + path.string() + ": not a JSON object");
  return content;
}

StoreFile::StoreFile(std::filesystem::path path, nlohmann::json content)
    : path_(std::move(path)), content_(std::move(content)) {}

void StoreFile::save(App& app, Responder responder) {
  std::string bytes;
  {
    auto held = lock();
    bytes = content_.dump(2);
  }
  std::lock_guard guard(save_mutex_);
  pending_.emplace_back(std::move(bytes), std::move(responder));
  if (writing_) return;
  writing_ = true;
  app.spawn([self = shared_from_this()] { self->write_pending(); });
}

void StoreFile::write_pending() {
  for (;;) {
    std::unique_lock guard(save_mutex_);
    if (pending_.empty()) {
      writing_ = false;
      return;
    }
    auto [bytes, responder] = std::move(pending_.front());
    pending_.pop_front();
    guard.unlock();
    // Store files are the user's own data: private to the user.
    auto written = write_file_atomically(path_, bytes, 0600);
    written ? responder.resolve(nullptr) : responder.reject(std::move(written.error()));
  }
}

}  // namespace appshell::store
