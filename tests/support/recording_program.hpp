#pragma once
// A stand-in program for launch tests: a shell script, at a path of the test's choosing, that writes the
// arguments it was started with to a file.

#include "file_wait.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sablo::testing {

class RecordingProgram {
 public:
  RecordingProgram(const std::filesystem::path& path, std::filesystem::path record)
      : path_(path), record_(std::move(record)) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" << record_.string() << ".part'\nmv '"
                        << record_.string() << ".part' '" << record_.string() << "'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // The arguments of the one run, the program path first; none if it did not run within a minute.
  [[nodiscard]] std::optional<std::vector<std::string>> wait_for_run() const {
    // The record appears whole: the script writes it beside and renames it.
    if (!sablo::test::wait_for_file(record_, [&] { return std::filesystem::exists(record_); })) return std::nullopt;
    std::ifstream in(record_, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path record_;
};

}  // namespace sablo::testing
