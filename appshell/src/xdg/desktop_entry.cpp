/*
 * Builds the text of a desktop entry and edits the default applications of a mimeapps list.
 * desktop_entry_text quotes the program with exec_argument, then escapes every value with
 * key_file_value, so a reader that undoes both layers gets the program back.
 * with_default_application splits the list with lines_of and walks it with is_group_header,
 * has_key and trimmed to place one setting.
 */
#include "appshell/desktop_entry.hpp"

#include <algorithm>

namespace appshell {

namespace {

// The key-file rule for string values, which a reader undoes before it parses the Exec quoting.
std::string key_file_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  // Only a leading space needs "\s"; " a" becomes "\sa", while inner and trailing spaces stay.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string_view trimmed(std::string_view line) {
  auto not_blank = [](char c) { return c != ' ' && c != '\t' && c != '\r'; };
  auto first = std::ranges::find_if(line, not_blank);
  auto last = std::find_if(line.rbegin(), line.rend(), not_blank).base();
  // On an all-blank line first ends at the end and last at the start, so first < last fails and
  // the view is empty.
  return first < last ? std::string_view(first, last) : std::string_view();
}

bool is_group_header(std::string_view line) {
  line = trimmed(line);
  return line.starts_with('[') && line.ends_with(']');
}

bool has_key(std::string_view line, std::string_view key) {
  auto equals = line.find('=');
  return equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // A last line without '\n' is kept, and a trailing '\n' adds no empty line: "a\nb\n" gives two
    // lines.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

std::string exec_argument(std::string_view argument) {
  // Example: a%b"c becomes "a%%b\"c", which key_file_value then escapes once more.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // Field codes are expanded inside quotes too.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string desktop_entry_text(const DesktopEntry& entry) {
  std::string exec = exec_argument(entry.program);
  if (!entry.field_code.empty()) exec += " " + entry.field_code;
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + key_file_value(entry.name) +
                     "\nExec=" + key_file_value(exec) + "\n";
  if (!entry.icon.empty()) text += "Icon=" + key_file_value(entry.icon) + "\n";
  text += "Terminal=false\n";
  if (!entry.mime_types.empty()) {
    text += "MimeType=";
    for (const auto& type : entry.mime_types) text += key_file_value(type) + ";";
    text += "\n";
  }
  return text;
}

std::string with_default_application(std::string_view mimeapps_list, std::string_view mime_type,
                                     std::string_view desktop_id) {
  constexpr std::string_view kGroup = "[Default Applications]";
  std::string setting = std::string(mime_type) + "=" + std::string(desktop_id) + ";";
  auto lines = lines_of(mimeapps_list);

  std::string out;
  bool in_group = false, done = false;
  std::size_t insert_at = std::string::npos;  // after the group's last non-blank line
  for (auto line : lines) {
    if (is_group_header(line)) {
      // Once the setting is written no later group is the target, a repeated [Default
      // Applications] included.
      in_group = !done && trimmed(line) == kGroup;
      // The offset just past this line's newline once it is appended, so an empty group gets the
      // setting right after its header.
      if (in_group) insert_at = out.size() + line.size() + 1;
    } else if (in_group && has_key(line, mime_type)) {
      // The first setting of the key takes the new value; later ones would override it, so they go.
      if (!done) out += setting + "\n";
      done = true;
      continue;
    } else if (in_group && !trimmed(line).empty()) {
      insert_at = out.size() + line.size() + 1;
    }
    out += line;
    out += '\n';
  }
  if (done) return out;
  // Key absent: the setting goes after the group's last non-blank line, ahead of blank lines
  // before the next group.
  if (insert_at != std::string::npos) return out.insert(insert_at, setting + "\n");
  // No such group: a new one is appended after one blank line.
  if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
  return out + std::string(kGroup) + "\n" + setting + "\n";
}

}  // namespace appshell
