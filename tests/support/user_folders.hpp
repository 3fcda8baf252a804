#pragma once
// A fresh HOME with its own XDG data and config folders for one test process, removed with everything in
// it at the end. Set it before anything reads the folders: GLib keeps the first values it reads.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sablo::testing {

struct UserFolders {
  std::filesystem::path home, data, config;

  explicit UserFolders(const std::string& name)
      : home(std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()))),
        data(home / "data"),
        config(home / "config") {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  UserFolders(const UserFolders&) = delete;
  UserFolders& operator=(const UserFolders&) = delete;
  ~UserFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
};

}  // namespace sablo::testing
