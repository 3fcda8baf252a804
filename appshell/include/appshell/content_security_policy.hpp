#pragma once
// The Content-Security-Policy header of the application's own answers, and the inline scripts of its HTML
// documents, whose digests it lists.

#include "appshell/config.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace appshell {

// The text of every inline script of an HTML document: what follows a <script> start tag that has no src
// attribute, up to the next "</script". The document is the application's own build, so it needs no more.
[[nodiscard]] std::vector<std::string_view> inline_scripts(std::string_view html);

// The header's value: the directives with their sources, and the SHA-256 digest of each of the
// document's inline scripts among the sources of "script-src"; empty for a policy without directives.
[[nodiscard]] std::string policy_header(const ContentSecurityPolicy& policy, std::string_view html);

}  // namespace appshell
