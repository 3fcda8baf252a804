#pragma once
// What happened to a window, as the window-event handlers see it; a close request can be held back.

namespace appshell {

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Moved, Resized, Destroyed } kind;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

}  // namespace appshell
