/*
 * Builds each line with its newline first, then writes it in one call and flushes.
 */
#include "console.hpp"

#include <cstdio>
#include <string>

namespace sablo::m3u8 {

void print_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace sablo::m3u8
