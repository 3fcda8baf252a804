/*
 * Reveals a file in the desktop. show_file makes the path absolute and normal and returns unless
 * something exists there. It then asks the session bus's file manager through ShowItems, and only
 * when that call gets no reply does it open the parent folder with the default handler.
 */
#include "m3u8downloader/show_file.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <filesystem>

namespace sablo::m3u8 {

namespace {

constexpr int kShowItemsTimeoutMs = 10000;

base::GCharPtr file_uri(const std::filesystem::path& path) {
  // g_filename_to_uri refuses a relative path, which is why show_file makes the path absolute
  // first.
  return base::GCharPtr(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

bool show_items(const char* uri) {
  base::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  const char* uris[] = {uri, nullptr};
  // "(^ass)" packs the null-terminated URI array and an empty startup id. The call blocks the
  // caller for up to 10 seconds.
  base::GVariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1",
                                                      "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                                                      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, nullptr));
  return reply != nullptr;
}

}  // namespace

void show_file(const std::string& path) {
  std::error_code ec;
  // absolute joins a relative path to the current directory, and lexically_normal folds "." and
  // ".." without touching the disk.
  std::filesystem::path item = std::filesystem::absolute(path, ec).lexically_normal();
  if (ec || item.empty()) return;
  // "videos/" names the folder videos, whose parent is the one to open.
  if (!item.has_filename()) item = item.parent_path();
  struct stat info {};
  if (::stat(item.c_str(), &info) != 0) return;

  auto uri = file_uri(item);
  // A path that cannot become a URI ends here with no fallback.
  if (!uri || show_items(uri.get())) return;
  auto parent = file_uri(item.parent_path());
  if (parent) g_app_info_launch_default_for_uri(parent.get(), nullptr, nullptr);
}

}  // namespace sablo::m3u8
