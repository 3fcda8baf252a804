/*
 * Runs create_app_context on a separate pthread whose stack size is set to kContextStackBytes,
 * waits for it to finish, and returns either the context or a ContextThreadError. The worker
 * writes its outcome into a Slot on the caller's stack, and pthread_join makes that write visible
 * before the caller reads it.
 */
#include "context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

namespace sablo {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

struct Slot {
  std::optional<std::expected<AppContext, std::string>> result;
};

void* build(void* data) {
  auto* slot = static_cast<Slot*>(data);
  try {
    slot->result = create_app_context();
  } catch (const std::exception& e) {
    slot->result = std::unexpected(std::string(e.what()));
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, ContextThreadError> create_app_context_on_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  Slot slot;
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, build, &slot);
  pthread_attr_destroy(&attributes);
  // pthread_create returns an error number and does not set errno, so strerror(started) names the
  // cause.
  if (started != 0)
    return std::unexpected(ContextThreadError{ContextThreadError::Kind::ThreadNotStarted, std::strerror(started)});
  pthread_join(thread, nullptr);
  // An empty slot means build stored nothing, which is reported as "no context"; an error result
  // passes its text on unchanged.
  if (!slot.result || !*slot.result)
    return std::unexpected(ContextThreadError{ContextThreadError::Kind::ContextFailed,
                                              slot.result ? slot.result->error() : std::string("no context")});
  return std::move(**slot.result);
}

}  // namespace sablo
