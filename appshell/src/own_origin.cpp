#include "own_origin.hpp"

namespace appshell {

std::string own_origin(std::string_view scheme) { return std::string(scheme) + "://localhost"; }

bool is_own_origin(std::string_view uri, std::string_view origin) {
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  if (!uri.starts_with(origin)) return false;
  auto rest = uri.substr(origin.size());
  // The origin followed by ".evil" or ":1" is another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace appshell
