#pragma once
// One open store file: its JSON object in memory and the saves that write it, one at a time, in order.

#include "appshell/app.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace appshell::store {

// A store name is a plain file name: no separator, not "." or "..", no NUL.
[[nodiscard]] std::expected<void, std::string> check_store_name(std::string_view name);

// The file's object; a missing file is an empty store, anything but a JSON object is an error.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_store_file(const std::filesystem::path& path);

class StoreFile : public std::enable_shared_from_this<StoreFile> {
 public:
  StoreFile(std::filesystem::path path, nlohmann::json content);

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Content access; callers hold the lock for as long as they use the reference.
  [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
  [[nodiscard]] nlohmann::json& content() { return content_; }

  // Takes the content as it is now and writes it after every save asked before it; settles the responder.
  void save(App& app, Responder responder);

 private:
  void write_pending();

  std::filesystem::path path_;
  std::mutex mutex_;
  nlohmann::json content_;

  std::mutex save_mutex_;
  std::deque<std::pair<std::string, Responder>> pending_;
  bool writing_ = false;
};

}  // namespace appshell::store
