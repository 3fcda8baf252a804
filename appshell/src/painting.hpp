#pragma once
// How the web view paints: on the GPU where one can be reached, else on the CPU.

#include <filesystem>

namespace appshell {

// Whether `dri` (the kernel's folder of graphics devices) holds a render node this process may open. Without
// one, GL here is a rasteriser emulating a GPU on the CPU.
[[nodiscard]] bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

// Asks WebKit to paint on the CPU when no render node can be reached, unless the environment already says
// how. Call before the first web view, while no other thread reads the environment: WebKit's web processes
// take it from this one.
void choose_painting(const std::filesystem::path& dri = "/dev/dri");

}  // namespace appshell
