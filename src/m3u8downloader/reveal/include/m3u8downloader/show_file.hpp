#pragma once
// Reveals a file in the desktop's file manager: its folder opened with the file selected.

#include <string>

namespace sablo::m3u8 {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to show the item;
// without one, opens the item's parent folder with the default handler for folders. A path that does
// not exist reveals nothing. The item itself is never opened and no shell is involved; every failure
// is ignored, so there is nothing to report.
void show_file(const std::string& path);

}  // namespace sablo::m3u8
