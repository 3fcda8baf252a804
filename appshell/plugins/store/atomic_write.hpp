#pragma once
// Replaces a file so that a reader (or a crash at any moment) sees either the old bytes or the new ones.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace appshell::store {

// Writes a temporary file beside `path` with `mode`, syncs it, renames it over `path` and syncs the folder.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                                     std::string_view bytes, mode_t mode = 0600);

}  // namespace appshell::store
