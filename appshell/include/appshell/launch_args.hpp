#pragma once
// The argument list this process was started with, the program path first, exactly as the kernel keeps it.

#include <string>
#include <vector>

namespace appshell {

[[nodiscard]] std::vector<std::string> launch_args();

}  // namespace appshell
