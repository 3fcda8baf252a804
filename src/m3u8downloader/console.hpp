#pragma once
// Diagnostic lines on standard output; one write a line, so lines of parallel tasks do not interleave.

#include <string_view>

namespace sablo::m3u8 {

void print_line(std::string_view line);

}  // namespace sablo::m3u8
