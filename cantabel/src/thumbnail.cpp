#include <algorithm>
#include <array>
#include <cstring>

#include "src/library.hpp"
#include "src/report_cache.hpp"
#include "src/text.hpp"

namespace cantabel {
namespace {

bool StartsWith(std::span<const std::byte> bytes, std::string_view prefix, std::size_t offset = 0) {
  return bytes.size() >= offset + prefix.size() &&
         std::memcmp(bytes.data() + offset, prefix.data(), prefix.size()) == 0;
}

std::uint32_t U32At(std::span<const std::byte> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::to_integer<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// "BM" alone starts plenty of text, so a bitmap must also have a header that describes these bytes.
bool IsBitmap(std::span<const std::byte> bytes) {
  constexpr std::size_t kHeaderEnd = 18;  // file header and the DIB header's size
  if (!StartsWith(bytes, "BM") || bytes.size() < kHeaderEnd) return false;
  const std::uint32_t dib_size = U32At(bytes, 14);
  constexpr std::array<std::uint32_t, 6> kDibSizes = {12, 40, 52, 56, 108, 124};
  return U32At(bytes, 2) == bytes.size() && U32At(bytes, 6) == 0 && U32At(bytes, 10) < bytes.size() &&
         std::ranges::find(kDibSizes, dib_size) != kDibSizes.end();
}

}  // namespace

// Covers come from whatever a player names and are uploaded by the host, so only real images pass.
bool IsImage(std::span<const std::byte> bytes) noexcept {
  return StartsWith(bytes, "\x89PNG\r\n\x1a\n") || StartsWith(bytes, "\xFF\xD8\xFF") || StartsWith(bytes, "GIF87a") ||
         StartsWith(bytes, "GIF89a") || (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBP", 8)) || IsBitmap(bytes);
}

std::string ThumbnailToBase64(Thumbnail& thumbnail) noexcept {
  try {
    const std::string identity = thumbnail.Identity();
    std::string base64;
    if (!identity.empty() && FindCover(identity, base64)) return base64;
    auto stream = thumbnail.Open();
    if (!stream || !*stream) return {};
    const auto size = (*stream)->Size();
    if (!size || *size == 0 || *size > kMaxThumbnailBytes) return {};
    // One read only: whatever it returns is what gets encoded.
    const auto bytes = (*stream)->Read(static_cast<std::uint32_t>(*size));
    if (!bytes || bytes->empty() || !IsImage(*bytes)) return {};
    base64 = Base64Encode(*bytes);
    if (!identity.empty()) KeepCover(identity, base64);
    return base64;
  } catch (...) {
    return {};
  }
}

std::string GetAppId(Session& session) noexcept {
  try {
    const auto id = session.SourceAppUserModelId();
    if (!id) return "Unknown";
    return ToValidUtf8(*id);
  } catch (...) {
    return "Unknown";
  }
}

}  // namespace cantabel
