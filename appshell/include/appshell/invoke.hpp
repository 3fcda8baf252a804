#pragma once
// One call from the page: a command name, one JSON object of named arguments, the calling window and
// a responder that settles the page's pending promise exactly once.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace appshell {

class Window;

class Responder {
 public:
  // Receives either {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
  using Settle = std::function<void(nlohmann::json envelope)>;

  explicit Responder(Settle settle);

  // Thread-safe; only the first of resolve and reject has an effect.
  void resolve(nlohmann::json value) const;
  void reject(std::string text) const;
  [[nodiscard]] bool settled() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Invoke {
  std::string command;
  nlohmann::json args;
  Window* window = nullptr;  // the calling window; null when it cannot be determined
  Responder responder;
};

}  // namespace appshell
