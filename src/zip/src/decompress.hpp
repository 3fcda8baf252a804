#pragma once
// The compression methods the reader knows, and the decoding of one entry's data by its method.

#include "zip/zip_archive.hpp"

namespace sablo::zip {

[[nodiscard]] bool is_supported_method(std::uint16_t method);

// Decodes the data of a supported entry; the result holds at most limit bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decompress(const EntryRecord& record,
                                                                               std::span<const std::uint8_t> data,
                                                                               std::uint64_t limit);

}  // namespace sablo::zip
