#pragma once
// The one reader of JSON that comes from outside the program (a page's message, a server's answer, a file on
// disk). It reads as nlohmann-json does, and refuses as a whole a text nested deeper than kMaxJsonNesting:
// copies, dumps and comparisons of a parsed value recurse, so a value this reader gives is safe to use so.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace base {

// Arrays and objects inside one another, the outermost counting 1. Real documents stay below 20; the
// program's own stack holds tens of thousands.
inline constexpr int kMaxJsonNesting = 128;

// The cause of a refusal: "nested too deeply", "at byte N" for text that is not JSON (N counting from 1, where
// the reading stopped), or "a number out of range".
[[nodiscard]] std::expected<nlohmann::json, std::string> read_json(std::string_view text);

}  // namespace base
