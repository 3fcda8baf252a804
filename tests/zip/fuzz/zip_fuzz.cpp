// libFuzzer target: any bytes opened as an archive, every entry opened, and the entries of modest
// recorded size read whole. Nothing may crash, leak or read outside the buffer.

#include "zip/zip_archive.hpp"

#include <cstddef>
#include <cstdint>

namespace {
// Reads of larger entries only spend the fuzzer's time on allocation.
constexpr std::uint64_t kLargestRead = 16u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive = sablo::zip::ZipArchive::open({data, size});
  if (!archive) return 0;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    auto entry = archive->open_entry(i);
    if (entry && entry->size() <= kLargestRead) (void)entry->read_all();
  }
  return 0;
}
