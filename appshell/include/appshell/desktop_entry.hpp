#pragma once
// Desktop entries (the freedesktop.org launcher files) and the user's default-application list.

#include <string>
#include <string_view>
#include <vector>

namespace appshell {

struct DesktopEntry {
  std::string name;
  std::string program;                  // absolute path of the executable, any characters
  std::string field_code;               // appended to the command unquoted, e.g. "%u"; empty for none
  std::vector<std::string> mime_types;  // e.g. "x-scheme-handler/<scheme>"
  std::string icon;                     // the icon theme's name of the icon; empty for none
};

// One argument of an Exec line: quoted and escaped so that a launcher passes exactly `argument`.
[[nodiscard]] std::string exec_argument(std::string_view argument);

// The file's text: a "[Desktop Entry]" group of an application.
[[nodiscard]] std::string desktop_entry_text(const DesktopEntry& entry);

// `mimeapps_list` with `mime_type` set to `desktop_id` under "[Default Applications]"; every other line of the
// file stays as it was.
[[nodiscard]] std::string with_default_application(std::string_view mimeapps_list, std::string_view mime_type,
                                                   std::string_view desktop_id);

}  // namespace appshell
