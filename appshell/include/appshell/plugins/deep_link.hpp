#pragma once
// Deep links: the configured URI schemes ("deep-link": {"desktop": {"schemes": [...]}}) open this program,
// and a second launch that carries one such URL hands it to the page as "deep-link://new-url".

#include "appshell/config.hpp"
#include "appshell/plugin.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace appshell {

inline constexpr const char* kNewUrlEvent = "deep-link://new-url";

[[nodiscard]] Plugin make_deep_link_plugin();

[[nodiscard]] std::vector<std::string> deep_link_schemes(const Config& config);

// The URL in its normalised form when `args` is exactly the program path and one URL of a scheme in
// `schemes`; none for any other list.
[[nodiscard]] std::optional<std::string> deep_link_of(const std::vector<std::string>& args,
                                                      const std::vector<std::string>& schemes);

// Applies that rule to a second launch's arguments: records the URL as the current deep link and emits
// it to the page as a one-element list. Needs the plugin.
void handle_deep_link_args(App& app, const std::vector<std::string>& args);

// Makes `program` the user's handler of every configured scheme: a desktop entry in the applications folder
// that passes the URL as the one argument, set as the default in mimeapps.list.
[[nodiscard]] std::expected<void, std::string> register_deep_link_schemes(const Config& config,
                                                                          const std::filesystem::path& program);
// The same for the running program.
[[nodiscard]] std::expected<void, std::string> register_deep_link_schemes(App& app);

}  // namespace appshell
