#pragma once
// gzip-compresses bytes for tests that serve or package compressed data.

#include <string>
#include <string_view>

namespace sablo::test {

[[nodiscard]] std::string gzip(std::string_view bytes);

}  // namespace sablo::test
