#include "own_origin.hpp"

namespace appshell {

bool is_own_origin(std::string_view uri) {
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  if (!uri.starts_with(kOwnOrigin)) return false;
  auto rest = uri.substr(kOwnOrigin.size());
  // "sablo://localhost.evil" or "sablo://localhost:1" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace appshell
