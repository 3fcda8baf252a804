#include "converter_entry.hpp"

#include "zip/zip_archive.hpp"

namespace sablo::ffmpeg {

namespace {
// Linux builds name the program without the ".exe" of the Windows ones.
constexpr std::string_view kEntrySuffix = "ffmpeg";
}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_converter_entry(std::span<const std::uint8_t> archive) {
  auto zip = zip::ZipArchive::open(archive);
  if (!zip) return std::unexpected("Failed to read zip archive: " + zip.error());
  for (std::size_t i = 0; i < zip->size(); ++i) {
    // Every entry up to the converter is opened, so a damaged or encrypted one before it ends the search.
    auto entry = zip->open_entry(i);
    if (!entry) return std::unexpected("Failed to read zip entry: " + entry.error());
    if (!entry->name().ends_with(kEntrySuffix)) continue;
    auto data = entry->read_all();
    if (!data) return std::unexpected("Failed to read ffmpeg from zip: " + data.error());
    return data;
  }
  return std::unexpected("Could not find ffmpeg executable in the downloaded archive");
}

}  // namespace sablo::ffmpeg
