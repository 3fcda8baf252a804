#include "painting.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace appshell {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri, error)) {
    if (entry.path().filename().string().starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

void choose_painting(const std::filesystem::path& dri) {
  // Emulated, a GPU rasterises a page several times slower than painting on the CPU with several threads
  // does (a chat column drawing a flood: frames of about 50 ms against 25), and its rasteriser has crashed
  // web processes under load.
  if (!has_render_node(dri)) setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

}  // namespace appshell
