#include "appshell/invoke.hpp"

#include <atomic>
#include <utility>

namespace appshell {

struct Responder::State {
  Settle settle;
  std::atomic<bool> settled{false};
};

Responder::Responder(Settle settle) : state_(std::make_shared<State>()) { state_->settle = std::move(settle); }

void Responder::resolve(nlohmann::json value) const {
  if (state_->settled.exchange(true)) return;
  state_->settle({{"ok", true}, {"value", std::move(value)}});
}

void Responder::reject(std::string text) const {
  if (state_->settled.exchange(true)) return;
  state_->settle({{"ok", false}, {"error", std::move(text)}});
}

bool Responder::settled() const { return state_->settled.load(); }

}  // namespace appshell
