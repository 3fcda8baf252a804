#pragma once
// Builds the start-up context on a thread with an 8 MiB stack: the context is large and built once.

#include "app_context/app_context.hpp"

#include <expected>
#include <string>

namespace sablo {

struct ContextThreadError {
  enum class Kind { ThreadNotStarted, ContextFailed } kind;
  std::string text;
};

[[nodiscard]] std::expected<AppContext, ContextThreadError> create_app_context_on_thread();

}  // namespace sablo
