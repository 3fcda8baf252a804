#pragma once

namespace sablo {

// Assembles the application on the shell, builds the start-up context on a thread of its own and runs
// the application on the main thread until the process ends.
void run_app();

}  // namespace sablo
