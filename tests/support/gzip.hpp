#pragma once
// Gzip-coded bodies for answers sent with "Content-Encoding: gzip".

#include <cstdint>
#include <string>
#include <string_view>

namespace sablo::test {

[[nodiscard]] std::string gzip(std::string_view text);

// A gzip bomb: `decoded_mib` MiB of `fill`, about a thousandth of that on the wire, made at once
// without holding the decoded bytes.
[[nodiscard]] std::string gzip_bomb(std::uint64_t decoded_mib, char fill = '\0');

}  // namespace sablo::test
