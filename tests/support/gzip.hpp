#pragma once
// Gzip-coded bodies for answers sent with "Content-Encoding: gzip".

#include <string>
#include <string_view>

namespace sablo::test {

[[nodiscard]] std::string gzip(std::string_view text);

}  // namespace sablo::test
