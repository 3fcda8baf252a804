#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace sablo::ffmpeg {

// Opens the archive, opens its entries in central-directory order until one's recorded name ends with
// the converter's name, and reads that one whole. Errors carry the command's prefixes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_converter_entry(
    std::span<const std::uint8_t> archive);

}  // namespace sablo::ffmpeg
