#pragma once
// Cover art named by a player's mpris:artUrl. Any client on the session bus can name any URL, so only
// regular files (opened without blocking, never devices or FIFOs), data URIs and https are read, each with
// a size cap, and https answers are kept by URL so that a report per second fetches nothing again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cantabel::mpris {

struct CoverBytes {
  std::vector<std::byte> bytes;  // empty when `size` is above the cap: nothing was read
  std::uint64_t size = 0;
};

class CoverLoader {
 public:
  // `cap`: covers larger than this are not read (their size is still reported).
  explicit CoverLoader(std::uint64_t cap) : cap_(cap) {}

  // No value: the URL names nothing that may be read.
  [[nodiscard]] std::optional<CoverBytes> Load(const std::string& url);
  // Changes whenever what `Load` would give may have changed; empty when that cannot be told cheaply.
  [[nodiscard]] static std::string Identity(const std::string& url);

 private:
  struct Cached {
    std::string url;
    std::optional<CoverBytes> cover;
    std::chrono::steady_clock::time_point fetched;
  };

  [[nodiscard]] std::optional<CoverBytes> LoadHttps(const std::string& url);

  std::uint64_t cap_;
  std::mutex mutex_;
  std::list<Cached> cache_;  // most recent first
};

[[nodiscard]] std::string FileCoverIdentity(const std::string& url);
[[nodiscard]] std::optional<CoverBytes> LoadFileCover(const std::string& url, std::uint64_t cap);
[[nodiscard]] std::optional<CoverBytes> LoadDataCover(const std::string& url, std::uint64_t cap);
[[nodiscard]] std::optional<CoverBytes> FetchHttpsCover(const std::string& url, std::uint64_t cap);

}  // namespace cantabel::mpris
