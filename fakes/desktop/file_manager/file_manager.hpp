// A stand-in for the desktop's file manager: org.freedesktop.FileManager1 on a bus of the caller's
// choosing, on its own connection and thread, handing each ShowItems call's item URIs to a callback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sablo::test {

class FakeFileManager {
 public:
  using OnShowItems = std::function<void(const std::vector<std::string>& uris)>;

  // Throws when the bus cannot be reached or the name is taken. The callback runs on the fake's thread.
  FakeFileManager(const std::string& bus_address, OnShowItems on_show_items);
  ~FakeFileManager();
  FakeFileManager(const FakeFileManager&) = delete;
  FakeFileManager& operator=(const FakeFileManager&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sablo::test
