/*
 * Fetches one segment. download_segment checks the line's name first, then requests the URL with
 * the segment profile and refuses a non-2xx status or a body that is not media. Only then does it
 * write the body to folder/line. The caller's buffer lends its memory to the request and gets it
 * back after a successful write.
 */
#include "segment_download.hpp"

#include "base/ascii.hpp"
#include "base/http_status.hpp"
#include "console.hpp"
#include "file_output.hpp"
#include "hls_profile.hpp"
#include "media_segment.hpp"

namespace sablo::m3u8 {

namespace {

bool is_reserved_device_name(std::string_view name) {
  // The stem is everything before the first dot, so "con.ts" and "Com3.txt.ts" both count as
  // reserved.
  const std::string stem = base::ascii_upper(name.substr(0, name.find('.')));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  // The length must be exactly 4 and the digit 1 to 9, so "COM0" and "COM10" pass.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool is_plain_file_name(std::string_view line) {
  if (line.empty() || line == "." || line == "..") return false;
  // The explicit length 4 makes NUL one of the refused characters.
  if (line.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  return !is_reserved_device_name(line);
}

std::expected<std::filesystem::path, std::string> download_segment(const std::string& url, const std::string& line,
                                                                   const std::filesystem::path& folder,
                                                                   const base::net::Client& client,
                                                                   const std::atomic<bool>& stop, std::string& buffer) {
  print_line("Downloading " + url + " -> " + line);
  // Checked before the request, so that a hostile playlist cannot make us ask other hosts.
  if (!is_plain_file_name(line)) return std::unexpected("Invalid TS file name: " + line);

  base::net::Request request = hls_request(url, HlsResource::Segment, &stop);
  // On every error return the memory stays with the response, and the caller's buffer is left
  // moved-from.
  request.body_storage = std::move(buffer);
  auto response = client.get(std::move(request));
  // Only a request-stage error returns at once. A body-stage error carries the status, which the
  // range check below tests.
  if (!response && response.error().stage == base::net::Error::Stage::Request)
    return std::unexpected(response.error().text);
  // A body-stage failure with a 2xx status passes both checks and ends at the !response test
  // below, after create_file has run.
  long status = response ? response->status : response.error().status;
  if (status < 200 || status > 299) {
    std::string text = "Failed to download TS file: HTTP " + base::status_text(status);
    print_line(text);
    return std::unexpected(text);
  }

  // The converter would follow whatever another kind of file names, a playlist above all.
  if (response && !is_media_segment(response->body)) {
    std::string text = "Downloaded TS file is not a media segment: " + line;
    print_line(text);
    return std::unexpected(text);
  }

  std::filesystem::path path = folder / line;
  print_line("Saving to " + path.string());
  auto file = create_file(path);
  if (!file) return std::unexpected(file.error());
  if (!response) return std::unexpected(response.error().text);
  if (auto written = write_all(file->get(), response->body); !written) return std::unexpected(written.error());
  // Returns the body's memory so the next download reuses its capacity.
  buffer = std::move(response->body);
  return path;
}

}  // namespace sablo::m3u8
