#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace sablo::zip {

// Decodes a whole Deflate64 stream; more than limit bytes of output is an error.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> inflate64(std::span<const std::uint8_t> input,
                                                                              std::uint64_t limit);

}  // namespace sablo::zip
