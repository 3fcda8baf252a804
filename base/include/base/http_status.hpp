#pragma once
// HTTP status codes as the program reports them in error texts: the code, a blank and the fixed reason
// phrase for that code (never the phrase the server sent), or "<unknown status code>".

#include <optional>
#include <string>
#include <string_view>

namespace base {

[[nodiscard]] std::optional<std::string_view> reason_phrase(long code);

// "404 Not Found", "499 <unknown status code>".
[[nodiscard]] std::string status_text(long code);

}  // namespace base
