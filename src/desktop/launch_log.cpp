#include "launch_log.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <cstdio>

namespace sablo {

namespace {

// Judged by the text alone, so that a link the URL parser refuses is hidden as well.
bool is_link_of(std::string_view arg, const std::vector<std::string>& schemes) {
  auto colon = arg.find(':');
  if (colon == std::string_view::npos) return false;
  auto scheme = arg.substr(0, colon);
  return std::ranges::any_of(schemes,
                             [&](const std::string& s) { return base::equals_ignoring_ascii_case(scheme, s); });
}

}  // namespace

std::string redacted_args(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    const auto& arg = args[i];
    out += is_link_of(arg, schemes) ? debug_quoted(arg.substr(0, arg.find(':')) + ":<redacted>") : debug_quoted(arg);
  }
  return out + "]";
}

}  // namespace sablo
