#include "appshell/invoke.hpp"

#include <atomic>

namespace appshell {

struct Responder::State {
  Settle settle;
  std::atomic<bool> done{false};
  // A command that drops its responder still settles the page's promise, which would otherwise wait for ever.
  ~State() {
    if (!done.exchange(true) && settle) settle({{"ok", false}, {"error", "the command ended without an answer"}});
  }
};

Responder::Responder(Settle settle) : state_(std::make_shared<State>()) { state_->settle = std::move(settle); }

void Responder::resolve(nlohmann::json value) const {
  if (state_->done.exchange(true)) return;
  state_->settle({{"ok", true}, {"value", std::move(value)}});
}

void Responder::reject(std::string text) const {
  if (state_->done.exchange(true)) return;
  state_->settle({{"ok", false}, {"error", std::move(text)}});
}

bool Responder::settled() const { return state_->done.load(); }

}  // namespace appshell
