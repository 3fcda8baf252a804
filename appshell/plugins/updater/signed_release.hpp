#pragma once
// What a package's signature vouches for: its trusted comment "<release> <version> <platform>", the
// release word being the program's own. The manifest is not signed, so the version and platform it offers count only
// when the signed comment names the same ones; an older signed package (a rollback) or another platform's is refused.

#include <expected>
#include <string>
#include <string_view>

namespace appshell {

// Nothing when the verified `trusted_comment` names `release`, `offered_version` exactly, this build's
// platform and a version newer than `running_version`; else why not. An empty `release` matches nothing.
[[nodiscard]] std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                                    std::string_view release,
                                                                    std::string_view offered_version,
                                                                    std::string_view running_version);

}  // namespace appshell
