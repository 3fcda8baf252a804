/*
 * Checks store names, reads a store file into a JSON object, and orders the saves of one
 * StoreFile. save dumps the content under the content lock, queues the bytes with the responder
 * under save_mutex_, and starts a writer task only when none runs. The writer drains the queue in
 * order and clears writing_ under the same lock it checks the queue with, so every queued save has
 * a running writer.
 */
#include "store_file.hpp"

#include "appshell/atomic_file.hpp"
#include "base/json_reader.hpp"

namespace appshell::store {

std::expected<void, std::string> check_store_name(std::string_view name) {
  bool plain = !name.empty() && name != "." && name != ".." &&
               name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
  if (!plain) return std::unexpected("invalid store name: " + std::string(name));
  return {};
}

std::expected<nlohmann::json, std::string> read_store_file(const std::filesystem::path& path) {
  auto bytes = read_regular_file(path);
  if (!bytes) return std::unexpected("failed to read store file " + path.string() + ": " + bytes.error());
  if (!*bytes) return nlohmann::json::object();
  auto content = base::read_json(**bytes);
  if (!content)
    return std::unexpected("failed to parse store file " + path.string() + ": not JSON the program can read (" +
                           content.error() + ")");
  if (!content->is_object())
    return std::unexpected("failed to parse store file " + path.string() + ": not a JSON object");
  return std::move(*content);
}

StoreFile::StoreFile(std::filesystem::path path, nlohmann::json content)
    : path_(std::move(path)), content_(std::move(content)) {}

void StoreFile::save(App& app, Responder responder) {
  std::string bytes;
  {
    auto held = lock();
    // Compact: indented, a deeply nested value would cost its depth's square in spaces.
    bytes = content_.dump();
  }
  std::lock_guard guard(save_mutex_);
  pending_.emplace_back(std::move(bytes), std::move(responder));
  if (writing_) return;
  writing_ = true;
  // shared_from_this keeps the StoreFile alive until the writer ends, and needs the object to be
  // owned by a shared_ptr.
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
    // The lock is released during the slow write, so new saves can queue meanwhile.
    guard.unlock();
    // Store files are the user's own data: private to the user.
    auto written = write_file_atomically(path_, bytes, 0600);
    written ? responder.resolve(nullptr) : responder.reject(std::move(written.error()));
  }
}

}  // namespace appshell::store
