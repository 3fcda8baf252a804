/*
 * Unpacks an update package into a folder. install gunzips the whole package into memory. read_tar
 * then walks its 512-byte ustar headers and builds the entry list, refusing the whole archive on
 * any bad header, unsafe path or entry type. Only after that are folders created and files
 * written, in archive order. Entries hold views into the decompressed text, so that text must stay
 * alive while they are used.
 */
#include "package.hpp"

#include "appshell/atomic_file.hpp"
#include "base/os_error.hpp"

#include <zlib.h>

#include <cstring>
#include <optional>
#include <vector>

namespace appshell::update_package {

namespace {

constexpr std::size_t kBlock = 512;

struct Entry {
  std::filesystem::path path;
  bool folder = false;
  unsigned mode = 0644;
  std::string_view bytes;
};

std::unexpected<std::string> invalid(const std::string& why) {
  return std::unexpected("invalid update package: " + why);
}

std::expected<std::string, std::string> gunzip(std::string_view data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of a zlib
  // one.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return invalid("zlib failed");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  char buffer[64 * 1024];
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    // Output space is fresh on each pass, so Z_BUF_ERROR with no input left means the data ended
    // before the stream did. That leaves rc short of Z_STREAM_END, and the call fails below.
    // Inflation stops at the end of the first gzip member.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return invalid("not a complete gzip stream");
  return out;
}

std::string field(std::string_view header, std::size_t offset, std::size_t size) {
  std::string_view f = header.substr(offset, size);
  return std::string(f.substr(0, f.find('\0')));
}

// Spaces are skipped and any other non-octal character fails. "0000644" gives 420 (0644); an empty
// or all-space field gives nothing.
std::optional<std::uint64_t> octal(std::string_view header, std::size_t offset, std::size_t size) {
  std::string text = field(header, offset, size);
  std::uint64_t value = 0;
  bool any = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  return any ? std::optional(value) : std::nullopt;
}

bool safe_relative(const std::filesystem::path& path) {
  if (path.empty() || path.is_absolute()) return false;
  // This runs after lexical normalisation, so "a/../b" has already become "b", while "../b" keeps
  // its ".." and is refused.
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

std::expected<std::vector<Entry>, std::string> read_tar(std::string_view tar) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  while (at + kBlock <= tar.size()) {
    std::string_view header = tar.substr(at, kBlock);
    if (header.find_first_not_of('\0') == std::string_view::npos) return entries;  // end marker
    // The offsets follow the ustar header: name at 0, mode at 100, size at 124, type at 156, magic
    // at 257 and name prefix at 345.
    if (header.substr(257, 5) != "ustar") return invalid("not a ustar archive");
    std::string name = field(header, 0, 100);
    if (std::string prefix = field(header, 345, 155); !prefix.empty()) name = prefix + "/" + name;
    auto size = octal(header, 124, 12);
    auto mode = octal(header, 100, 8);
    char type = header[156];
    if (!size || !mode) return invalid("bad header for " + name);
    std::filesystem::path path = std::filesystem::path(name).lexically_normal();
    at += kBlock;
    // The size is compared with what is left rather than added to at, so a huge size cannot
    // overflow the sum.
    if (*size > tar.size() - at) return invalid("truncated entry " + name);
    if (type == '5' && (path == "." || path == "./")) continue;  // the package's own top folder
    if (!safe_relative(path) || path == ".") return invalid("unsafe path " + name);
    if (type == '5') {
      entries.push_back({path, true, 0755, {}});
    } else if (type == '0' || type == '\0') {
      // The mode is masked with 0755, so setuid, group-write and other-write bits never reach the
      // disk: 04775 becomes 0755.
      entries.push_back({path, false, static_cast<unsigned>(*mode & 0755), tar.substr(at, *size)});
    } else {
      return invalid("entry " + name + " is neither a file nor a folder");
    }
    // Skips the data, padded to whole blocks: 1000 bytes take 1024, and 0 bytes take none.
    at += (*size + kBlock - 1) / kBlock * kBlock;
  }
  return invalid("no end marker");
}

}  // namespace

std::expected<void, std::string> install(std::string_view package, const std::filesystem::path& folder) {
  auto tar = gunzip(package);
  if (!tar) return std::unexpected(tar.error());
  auto entries = read_tar(*tar);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& entry : *entries) {
    auto target = folder / entry.path;
    std::error_code ec;
    if (entry.folder) {
      std::filesystem::create_directories(target, ec);
      if (ec) return std::unexpected("failed to install " + target.string() + ": " + base::os_error_text(ec));
      continue;
    }
    // Each file goes through write_file_atomically. A failure stops the install, and the files
    // already written stay in place.
    if (auto written = write_file_atomically(target, entry.bytes, entry.mode); !written)
      return std::unexpected(written.error());
  }
  return {};
}

}  // namespace appshell::update_package
