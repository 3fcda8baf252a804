#include "media/mpris/cover.hpp"

namespace cantabel::mpris {
namespace {

constexpr std::size_t kCachedUrls = 16;
constexpr auto kRetryFailedAfter = std::chrono::seconds(60);
constexpr std::size_t kLongestDataIdentity = 4096;

}  // namespace

std::string CoverLoader::Identity(const std::string& url) {
  if (url.starts_with("file://")) return FileCoverIdentity(url);
  if (url.starts_with("data:") && url.size() <= kLongestDataIdentity) return url;
  if (url.starts_with("https://")) return url;  // its answer is kept by URL
  return {};
}

std::optional<CoverBytes> CoverLoader::Load(const std::string& url) {
  if (url.starts_with("file://")) return LoadFileCover(url, cap_);
  if (url.starts_with("data:")) return LoadDataCover(url, cap_);
  if (url.starts_with("https://")) return LoadHttps(url);
  return std::nullopt;
}

// A failed fetch is kept too, for a while, so that a dead URL is not asked again every second.
std::optional<CoverBytes> CoverLoader::LoadHttps(const std::string& url) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (it->url != url) continue;
      if (!it->cover && now - it->fetched > kRetryFailedAfter) {
        cache_.erase(it);
        break;
      }
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().cover;
    }
  }
  std::optional<CoverBytes> cover = FetchHttpsCover(url, cap_);
  std::lock_guard lock(mutex_);
  cache_.push_front({url, cover, now});
  if (cache_.size() > kCachedUrls) cache_.pop_back();
  return cover;
}

}  // namespace cantabel::mpris
