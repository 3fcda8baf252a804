#include "ffmpeg/ffmpeg.hpp"

#include <sys/stat.h>

namespace sablo::ffmpeg {

nlohmann::ordered_json to_json(const FfmpegStatus& status) {
  nlohmann::ordered_json json;
  json["is_available"] = status.is_available;
  json["version"] = status.version ? nlohmann::ordered_json(*status.version) : nlohmann::ordered_json(nullptr);
  return json;
}

FfmpegStatus check_ffmpeg(const AppDataDir& app_data_dir) {
  auto path = get_ffmpeg_path(app_data_dir);
  struct stat info {};
  // Links are followed; any failure of the query means not available.
  if (!path || ::stat(path->c_str(), &info) != 0) return {};
  return {true, "latest"};
}

}  // namespace sablo::ffmpeg
