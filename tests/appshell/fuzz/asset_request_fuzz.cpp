// libFuzzer target: any bytes as a request path of the application's own origin. The answer is one of
// the table's files, whole, or "asset not found"; nothing else may come back.

#include "appshell/assets.hpp"

#include <brotli/encode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct File {
  std::string path;
  std::string content;
  std::vector<std::uint8_t> brotli;
};

std::vector<File> make_files() {
  std::vector<File> files = {
      {"/index.html", "<!doctype html><div id=root></div>", {}},
      {"/assets/root-AbC1.js", "export const x = 1;", {}},
      {"/fonts/Geist.ttf", std::string("\0\1\0\0font", 8), {}},
      {"/images/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", {}},
      {"/app/videos/index.html", "<p>videos</p>", {}},
      {"/caf\xC3\xA9 menu.png", "\x89PNG\r\n\x1a\n....", {}},
  };
  for (auto& file : files) {
    std::size_t size = BrotliEncoderMaxCompressedSize(file.content.size());
    file.brotli.resize(size);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, file.content.size(),
                               reinterpret_cast<const std::uint8_t*>(file.content.data()), &size, file.brotli.data()))
      std::abort();
    file.brotli.resize(size);
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<File> files = make_files();
  static const std::vector<appshell::EmbeddedFile> embedded = [] {
    std::vector<appshell::EmbeddedFile> list;
    for (const auto& file : files) list.push_back({file.path, file.brotli});
    return list;
  }();
  static const appshell::AssetTable table(embedded);

  const std::string_view path(reinterpret_cast<const char*>(data), size);
  auto answer = appshell::answer_asset_request(table, path);
  if (!answer) return 0;
  for (const auto& file : files)
    if (std::string_view(reinterpret_cast<const char*>(answer->body.data()), answer->body.size()) == file.content)
      return 0;
  std::abort();  // bytes that are none of the files'
}
