#include "ffmpeg/ffmpeg.hpp"

namespace sablo::ffmpeg {

std::expected<std::filesystem::path, std::string> get_ffmpeg_path(const AppDataDir& app_data_dir) {
  if (!app_data_dir) return std::unexpected(app_data_dir.error());
  // Executables carry no extension here.
  return *app_data_dir / "resources/exec/ffmpeg";
}

}  // namespace sablo::ffmpeg
