#pragma once
// Files whose archives exercise every part of a decoder (an empty file, text, and data with matches
// farther back than 32 KiB and longer than 258 bytes), and 7-Zip's own archives of them.

#include "zip_writer.hpp"

#include <array>
#include <filesystem>
#include <string_view>

namespace sablo::test {

struct SampleFile {
  std::string name;
  Bytes data;
};

[[nodiscard]] std::vector<SampleFile> sample_files();

// The ZIP method names 7-Zip writes, with the method number each ends up as.
struct SevenZipMethod {
  std::string_view name;
  std::uint16_t number;
};
inline constexpr std::array<SevenZipMethod, 6> kSevenZipMethods = {
    {{"Copy", 0}, {"Deflate", 8}, {"Deflate64", 9}, {"BZip2", 12}, {"LZMA", 14}, {"XZ", 95}}};

// Runs 7-Zip on the files, written under work, and returns the archive's bytes.
[[nodiscard]] Bytes seven_zip(const std::filesystem::path& work, std::string_view method,
                              const std::vector<SampleFile>& files, const std::vector<std::string>& extra_args = {});

[[nodiscard]] Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& data);

}  // namespace sablo::test
