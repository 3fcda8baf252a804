#pragma once
// The page's event listeners: which callback of which window hears which event. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace appshell {

class EventHub {
 public:
  struct Listener {
    std::uint32_t id;
    std::string event;
    std::string window;
    long long handler;  // the page's callback id
  };

  std::uint32_t listen(std::string event, std::string window, long long handler);
  void unlisten(std::uint32_t id);
  // A new page in the window: its callbacks died with the old one.
  void forget_window(std::string_view window);
  [[nodiscard]] std::vector<Listener> listeners_of(std::string_view event) const;

 private:
  std::vector<Listener> listeners_;
  std::uint32_t next_ = 1;
};

}  // namespace appshell
