#pragma once
// The display text of an operating-system error: "{message} (os error {code})".

#include <string>
#include <system_error>

namespace base {

[[nodiscard]] std::string os_error_text(int errnum);
[[nodiscard]] std::string os_error_text(const std::error_code& ec);

}  // namespace base
