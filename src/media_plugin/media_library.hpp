#pragma once
// Finding, loading and looking into the media-session library with the dynamic loader.

#include "base/handles.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace sablo::media {

// Where the library lies below the program's resource folder.
[[nodiscard]] std::filesystem::path media_library_path(const std::filesystem::path& resource_dir);

// Prints "Attempting to load DLL from: " with the quoted path, then loads the library.
[[nodiscard]] std::expected<base::LoadedLibrary, std::string> load_media_library(
    const std::expected<std::filesystem::path, std::string>& resource_dir);

// The address of an export, or "dlsym failed: " and the loader's message.
[[nodiscard]] std::expected<void*, std::string> find_export(const base::LoadedLibrary& library, const char* name);

}  // namespace sablo::media
