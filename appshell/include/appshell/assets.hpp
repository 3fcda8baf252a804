#pragma once
// The embedded web UI: every file of the web UI's build, brotli-compressed into the program's read-only data.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace appshell {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/root-XXXX.js"
  std::span<const std::uint8_t> brotli;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedFile> files);

  // The plain bytes of the file, decompressed anew on every call; nothing when absent or undecodable.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> lookup(std::string_view path) const;

 private:
  std::span<const EmbeddedFile> files_;
};

struct AssetResponse {
  std::vector<std::uint8_t> body;
  std::string content_type;
};

// Answers a request path of the application's own origin: routes get the HTML entry.
[[nodiscard]] std::expected<AssetResponse, std::string> answer_asset_request(const AssetTable& table,
                                                                             std::string_view path);

}  // namespace appshell
