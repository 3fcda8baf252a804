// A stand-in for the desktop's default application for folders: a D-Bus activatable application
// (org.freedesktop.Application under the name GIO derives from its desktop entry, kName + ".desktop") on a
// bus of the caller's choosing. GIO hands it what to open as a message of the launching connection, so
// what it records keeps the order in which that connection sent it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sablo::test {

class FakeFolderApp {
 public:
  static constexpr char kName[] = "org.sablo.TestFolders";

  // Throws when the bus cannot be reached or the name is taken.
  explicit FakeFolderApp(const std::string& bus_address);
  ~FakeFolderApp();
  FakeFolderApp(const FakeFolderApp&) = delete;
  FakeFolderApp& operator=(const FakeFolderApp&) = delete;

  // The URIs of each Open call so far, in order.
  [[nodiscard]] std::vector<std::vector<std::string>> opened();

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::string>> opened_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sablo::test
