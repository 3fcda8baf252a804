#pragma once
// Writing the download's files, with the file system's display texts as errors.

#include "base/handles.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace sablo::m3u8 {

// Creates the file, or empties it when it exists.
[[nodiscard]] std::expected<base::UniqueFd, std::string> create_file(const std::filesystem::path& path);

// A write that makes no progress fails with "failed to write whole buffer".
[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::string_view data);

}  // namespace sablo::m3u8
