#pragma once
// What signing in needs of the desktop: a Secret Service to keep the token in, and a default web browser
// to open the sign-in page in. Without either, signing in cannot succeed, and the page alone would not say
// why; so start-up says it, one line on standard error for each need that is missing.

#include <string>
#include <vector>

namespace sablo {

// The lines for the needs that are missing now; blocks on the session bus, so it runs on the worker pool.
[[nodiscard]] std::vector<std::string> missing_platform_needs();

}  // namespace sablo
