// Writes the fuzz target's seeds: one archive per method, ZIP64, encrypted and unsupported entries.

#include "sample_archives.hpp"
#include "zip_writer.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) try {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zip_seed_corpus FOLDER\n");
    return 2;
  }
  using namespace sablo::test;
  const std::filesystem::path folder = argv[1];
  const std::filesystem::path work = folder / ".work";
  // Small files keep the seeds short, which is what the fuzzer mutates best.
  const std::vector<SampleFile> files = {{"a.txt", to_bytes("converter converter converter\n")},
                                         {"bin/ffmpeg", Bytes(3000, 0x41)}};
  for (const auto& method : kSevenZipMethods)
    write_file(folder / (std::string(method.name) + ".zip"), seven_zip(work, method.name, files));
  write_file(folder / "aes.zip", seven_zip(work, "Deflate", files, {"-pSecret", "-mem=AES256"}));
  for (auto [name, codec] : {std::pair{"zstd.zip", Codec::Zstd}, {"xz.zip", Codec::Xz}}) {
    std::vector<WriterEntry> entries;
    for (const auto& file : files) entries.push_back({.name = file.name, .data = file.data, .codec = codec});
    write_file(folder / name, write_zip(entries));
    write_file(folder / (std::string("zip64-") + name), write_zip(entries, Zip64::Yes));
  }
  std::filesystem::remove_all(work);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "zip_seed_corpus: %s\n", error.what());
  return 1;
}
