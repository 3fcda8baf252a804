#include "appshell/assets.hpp"

#include <brotli/decode.h>

namespace appshell {

AssetTable::AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view path) const {
  for (auto& f : files_) {
    if (f.path != path) continue;
    std::vector<std::uint8_t> out;
    auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    size_t avail_in = f.brotli.size();
    const uint8_t* next_in = f.brotli.data();
    BrotliDecoderResult r;
    do {
      uint8_t buf[65536];
      size_t avail_out = sizeof buf;
      uint8_t* next_out = buf;
      r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.insert(out.end(), buf, next_out);
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(state);
    if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::expected<AssetResponse, std::string> answer_asset_request(const AssetTable& table, std::string_view path) {
  std::string p(path);
  if (p.empty() || p == "/") p = "/index.html";
  for (std::string c : {p, std::string("/index.html")}) {
    if (auto b = table.lookup(c)) {
      std::string type = c.ends_with(".js") ? "text/javascript" : c.ends_with(".css") ? "text/css" : c.ends_with(".html") ? "text/html" : "application/octet-stream";
      return AssetResponse{std::move(*b), type};
    }
  }
  return std::unexpected("asset not found: " + p);
}

}  // namespace appshell
