#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace sablo::ffmpeg {

// Writes the converter to a temporary file in the target's folder, flushes it, makes it executable and
// renames it over the target, so the target is never seen half-written and a running converter keeps
// its own file. The temporary file is removed on every failure.
[[nodiscard]] std::expected<void, std::string> install_converter(const std::filesystem::path& target,
                                                                 std::span<const std::uint8_t> bytes);

}  // namespace sablo::ffmpeg
