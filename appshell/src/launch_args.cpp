/*
 * Reads this process's command line from /proc/self/cmdline, where the arguments are separated by
 * NUL bytes, and splits it into strings; an unreadable file gives an empty list.
 */
#include "appshell/launch_args.hpp"

#include <fstream>
#include <iterator>

namespace appshell {

std::vector<std::string> launch_args() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\0', start);
    // The last argument normally ends in a NUL, but one without it is still taken whole.
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace appshell
