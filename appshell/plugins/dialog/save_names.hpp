#pragma once
// File names in the save dialog.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appshell::dialog {

// The suggested name as one safe file name: separators and control characters become "_", and a name
// that would be empty, "." or ".." becomes "_" too. (Video titles go in here.)
[[nodiscard]] std::string safe_file_name(std::string_view name);

// The chosen path, with ".{first extension}" added when its name has no extension of its own and one
// filter is active (the converter picks the output format from the extension).
[[nodiscard]] std::string with_filter_extension(const std::string& path, const std::vector<std::string>* active_extensions);

}  // namespace appshell::dialog
