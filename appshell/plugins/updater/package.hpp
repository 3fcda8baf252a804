#pragma once
// Update packages: a gzip-compressed tar (ustar) of the program's files, paths relative to the
// program's folder. Only regular files and folders; no absolute paths, no "..", no links.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace appshell::update_package {

// Checks the whole archive first, then puts each file in place under `folder` by writing a temporary
// file beside it and renaming it over the old one (a running program keeps its open files).
[[nodiscard]] std::expected<void, std::string> install(std::string_view package, const std::filesystem::path& folder);

}  // namespace appshell::update_package
