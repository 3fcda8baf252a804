// The converter's download: request, status, body, digest, archive, entry, install, in this order;
// the first failure ends the command with its text.

#include "archive_digest.hpp"
#include "base/http_status.hpp"
#include "base/net/http_client.hpp"
#include "converter_entry.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "install_converter.hpp"

#include "base/os_error.hpp"

#include <chrono>

namespace sablo::ffmpeg {

namespace {

// The Linux build's counterpart of the Windows archive name.
constexpr std::string_view kArchivePath = "/latest/ffmpeg-master-latest-linux64-gpl.zip";
// Full build archives are a few hundred MB; far beyond that is no archive of ours.
constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{1} << 30;

base::net::ClientOptions client_options(const std::optional<std::filesystem::path>& test_ca_file) {
  base::net::ClientOptions options;
  // A stalled download is given up instead of hanging the command for ever.
  options.low_speed_bytes = 1024;
  options.low_speed_time = std::chrono::seconds(60);
  options.ca_file = test_ca_file;
  return options;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_error(long status) { return "Failed to download FFmpeg: HTTP " + base::status_text(status); }

std::expected<std::string, std::string> fetch_archive(const std::string& url,
                                                      const std::optional<std::filesystem::path>& test_ca_file) {
  auto client = base::net::Client::create(client_options(test_ca_file));
  if (!client) return std::unexpected("Failed to download FFmpeg: " + client.error());
  base::net::Request request;
  request.url = url;
  request.max_body_bytes = kMaxArchiveBytes;
  auto response = client->get(std::move(request));
  if (response) {
    if (!is_success(response->status)) return std::unexpected(status_error(response->status));
    return std::move(response->body);
  }
  const base::net::Error& error = response.error();
  if (error.stage == base::net::Error::Stage::Request)
    return std::unexpected("Failed to download FFmpeg: " + error.text);
  // The head had arrived: its status decides before the body's failure does.
  if (!is_success(error.status)) return std::unexpected(status_error(error.status));
  return std::unexpected("Failed to get response bytes: " + error.text);
}

}  // namespace

std::expected<void, std::string> download_ffmpeg(const AppDataDir& app_data_dir, const ConverterSource& source,
                                                 const std::optional<std::filesystem::path>& test_ca_file) {
  auto target = get_ffmpeg_path(app_data_dir);
  if (!target) return std::unexpected(target.error());
  std::error_code ec;
  std::filesystem::create_directories(target->parent_path(), ec);
  if (ec) return std::unexpected(base::os_error_text(ec));

  auto archive = fetch_archive(source.download_base + std::string(kArchivePath), test_ca_file);
  if (!archive) return std::unexpected(archive.error());
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(archive->data()), archive->size());
  if (!digest_matches(bytes, source.archive_sha256))
    return std::unexpected("Failed to verify FFmpeg archive: digest mismatch");

  auto converter = read_converter_entry(bytes);
  if (!converter) return std::unexpected(converter.error());
  return install_converter(*target, *converter);
}

}  // namespace sablo::ffmpeg
