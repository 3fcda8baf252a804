/*
 * Keeps listeners in a vector in the order they were registered, with ids counting up from 1.
 */
#include "event_hub.hpp"

#include <algorithm>

namespace appshell {

std::uint32_t EventHub::listen(std::string event, std::string window, long long handler) {
  std::uint32_t id = next_++;
  listeners_.push_back({id, std::move(event), std::move(window), handler});
  return id;
}

void EventHub::unlisten(std::uint32_t id) {
  // An unknown id removes nothing.
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; });
}

void EventHub::forget_window(std::string_view window) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.window == window; });
}

// Returns copies, so a caller looping over the result may add or remove listeners without
// disturbing its loop.
std::vector<EventHub::Listener> EventHub::listeners_of(std::string_view event) const {
  std::vector<Listener> found;
  std::ranges::copy_if(listeners_, std::back_inserter(found), [&](const Listener& l) { return l.event == event; });
  return found;
}

}  // namespace appshell
