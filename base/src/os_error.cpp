#include "base/os_error.hpp"

#include <cstring>

namespace base {

std::string os_error_text(int errnum) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may not be in the buffer.
  const char* message = strerror_r(errnum, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errnum) + ")";
}

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return os_error_text(ec.value());
  return ec.message();
}

}  // namespace base
