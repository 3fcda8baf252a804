/*
 * Locates the media library below the resource folder, loads it with dlopen and looks up its
 * exports with dlsym. Errors come back as text that carries the loader's dlerror message when it
 * gives one.
 */
#include "media_library.hpp"

#include "common/debug_quoted.hpp"

#include <sys/stat.h>

#include <cstdio>

namespace sablo::media {

std::filesystem::path media_library_path(const std::filesystem::path& resource_dir) {
  return resource_dir / "resources" / "dll" / "libcantabel.so";
}

std::expected<base::LoadedLibrary, std::string> load_media_library(
    const std::expected<std::filesystem::path, std::string>& resource_dir) {
  if (!resource_dir) return std::unexpected(resource_dir.error());
  std::string path = media_library_path(*resource_dir).string();
  std::printf("Attempting to load DLL from: %s\n", debug_quoted(path).c_str());
  struct stat attributes;
  // Anything at the path counts; a folder there fails at the load.
  if (::stat(path.c_str(), &attributes) != 0) return std::unexpected("DLL file does not exist at the specified path");
  ::dlerror();
  // RTLD_NOW resolves every symbol at load, so missing dependencies fail here and not at a first
  // call. RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* message = ::dlerror();
    return std::unexpected(message ? std::string("dlopen failed: ") + message
                                   : std::string("dlopen failed, but the loader did not report the error"));
  }
  return base::LoadedLibrary(handle);
}

std::expected<void*, std::string> find_export(const base::LoadedLibrary& library, const char* name) {
  ::dlerror();
  void* address = ::dlsym(library.get(), name);
  if (address) return address;
  const char* message = ::dlerror();
  return std::unexpected(message ? std::string("dlsym failed: ") + message
                                 : std::string("dlsym failed, but the loader did not report the error"));
}

}  // namespace sablo::media
