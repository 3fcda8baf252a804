/*
 * Loads the built library with dlopen and looks up its three exports as plain function pointers,
 * throwing if loading or any lookup fails. The destructor releases the handle. is_mapped checks
 * whether the library is still loaded without loading it again.
 */
#pragma once
// The built libcantabel.so, loaded as the program loads it, with its three exports.

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "cantabel/cantabel.h"

namespace cantabel::testing {

class LoadedLibrary {
 public:
  // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
  // than at a later call.
  explicit LoadedLibrary(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw std::runtime_error(::dlerror());
    get_now_playing = reinterpret_cast<decltype(get_now_playing)>(::dlsym(handle_, "GetNowPlaying"));
    register_callback = reinterpret_cast<decltype(register_callback)>(::dlsym(handle_, "RegisterCallback"));
    unregister_callback = reinterpret_cast<decltype(unregister_callback)>(::dlsym(handle_, "UnregisterCallback"));
    if (!get_now_playing || !register_callback || !unregister_callback) throw std::runtime_error("missing export");
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary() { ::dlclose(handle_); }

  // Whether the library is still mapped into the process.
  [[nodiscard]] static bool is_mapped(const std::string& path) {
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, and it adds a
    // reference, which the dlclose gives back.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
  }

  const char* (*get_now_playing)() = nullptr;
  void (*register_callback)(MediaCallback) = nullptr;
  void (*unregister_callback)() = nullptr;

 private:
  void* handle_;
};

}  // namespace cantabel::testing
