#pragma once
// What a module needs to send events to the web UI. The application implements it; tests record.

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace appshell {

class Emitter {
 public:
  virtual ~Emitter() = default;
  // Callable from any thread; posts the event to every web view and returns without waiting for them.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace appshell
