#pragma once
// One media segment fetched into the download's folder under the name its playlist line gives.

#include "base/net/http_client.hpp"

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace sablo::m3u8 {

// Not empty, not "." or "..", no '/', '\', ':' or NUL, and not a device name that Windows reserves
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9 in any case, alone or with an extension).
[[nodiscard]] bool is_plain_file_name(std::string_view line);

// The saved file's path, or the error text. The name is checked before anything is requested, the body
// (MPEG-TS, ADTS or fragmented MP4) before anything is written; `stop`
// aborts the transfer. `buffer` lends its memory to the body and gets it back after a successful save.
[[nodiscard]] std::expected<std::filesystem::path, std::string> download_segment(
    const std::string& url, const std::string& line, const std::filesystem::path& folder,
    const base::net::Client& client, const std::atomic<bool>& stop, std::string& buffer);

}  // namespace sablo::m3u8
