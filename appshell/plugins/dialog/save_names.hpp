#pragma once
// File names in the save dialog.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appshell::dialog {

// The suggested name as one safe file name (video titles go in here). Separators, control characters
// (C0, DEL and C1) become "_". The final extension (a last "." and up to 32 bytes after it) is kept;
// before it, leading dots go, the text is cut at a character boundary to at most 200 bytes, and an empty
// result becomes "_": ".mp4" gives "_.mp4", ".." gives "_".
[[nodiscard]] std::string safe_file_name(std::string_view name);

// Where the dialog opens: an absolute default path chooses the folder and names the file; any other
// is a name only, in the folder the dialog picks itself.
struct Suggestion {
  std::optional<std::string> folder;
  std::string name;  // empty: no name is suggested
};
[[nodiscard]] Suggestion suggestion_for(const std::string& default_path);

// The chosen path, with ".{first extension}" added when its name's extension (in any letter case) is
// none of the active filter's (the converter picks the output format from the extension).
[[nodiscard]] std::string with_filter_extension(const std::string& path,
                                                const std::vector<std::string>* active_extensions);

}  // namespace appshell::dialog
