#include "startup/run_app.hpp"

#include <cstdio>

int main() {
  // Diagnostic lines reach a reader as they are written, not when a buffer fills.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  sablo::run_app();
  return 0;
}
