/*
 * Fetches a cover over https with libcurl, limited to https on every redirect, bounded in time,
 * and capped in size both by the declared length and by the bytes as they arrive. A cover over the
 * cap comes back as a size just above the cap with no bytes; any other failure gives no value.
 */
#include "media/mpris/cover.hpp"
#include "media/mpris/handles.hpp"

namespace cantabel::mpris {
namespace {

constexpr long kTimeoutMs = 3000;
constexpr long kConnectTimeoutMs = 2000;

// Collects the body; `too_large` tells a cap abort from other write failures.
struct Download {
  std::vector<std::byte> bytes;
  std::uint64_t cap = 0;
  bool too_large = false;
};

std::size_t Append(char* data, std::size_t size, std::size_t count, void* target) {
  auto* download = static_cast<Download*>(target);
  const std::size_t length = size * count;
  // Example: with a cap of 100 and 60 bytes held, a 50-byte chunk makes 110 and aborts the
  // transfer.
  if (download->bytes.size() + length > download->cap) {
    download->too_large = true;
    return 0;  // aborts the transfer
  }
  const auto* begin = reinterpret_cast<const std::byte*>(data);
  download->bytes.insert(download->bytes.end(), begin, begin + length);
  return length;
}

}  // namespace

std::optional<CoverBytes> FetchHttpsCover(const std::string& url, std::uint64_t cap) {
  const CurlEasy curl(curl_easy_init());
  if (!curl) return std::nullopt;
  Download download;
  download.cap = cap;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
  // Keeps libcurl from using signals for its timeouts, which would not do in a threaded program.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // Refuses early when the server announces a length over the cap.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  // HTTP answers of 400 and above count as failures rather than as a body.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
  const CURLcode result = curl_easy_perform(handle);
  // The true size is not known here, so cap + 1 only says that it is over the cap.
  if (download.too_large || result == CURLE_FILESIZE_EXCEEDED) return CoverBytes{{}, cap + 1};
  if (result != CURLE_OK) return std::nullopt;
  CoverBytes cover{std::move(download.bytes), 0};
  cover.size = cover.bytes.size();
  return cover;
}

}  // namespace cantabel::mpris
