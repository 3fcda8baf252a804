#pragma once
// Replacing a file so that a reader sees the old content or the new one, never a part, and reading such a
// file back.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace appshell {

// Writes a temporary file beside `path` with `mode`, flushes it and renames it over `path`, then syncs the
// folder so the rename survives a power cut too; creates missing folders.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                                     std::string_view content, mode_t mode = 0644);

// The whole file; an error text when it cannot be read (a missing file is one).
[[nodiscard]] std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// The whole of a file the program wrote and reads back from a folder others can write to: only a regular
// file is read, a link is not followed, and opening never waits (a FIFO, a device or a link is an error at
// once, "not a regular file"). A missing file gives no text; the error is the cause alone, without the path.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_regular_file(
    const std::filesystem::path& path);

}  // namespace appshell
