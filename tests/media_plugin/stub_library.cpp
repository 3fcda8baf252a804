// Stand-ins for the media-session library, one per shape: built with STUB_REGISTER and/or
// STUB_UNREGISTER defined. StubReport lets a test call the registered callback as the library would.
#include <thread>

using MediaCallback = void (*)(const char*);

namespace {
MediaCallback registered = nullptr;
}

extern "C" {

#ifdef STUB_REGISTER
__attribute__((visibility("default"))) void RegisterCallback(MediaCallback callback) { registered = callback; }
#endif

#ifdef STUB_UNREGISTER
// Like the real library, a report may still be running on the library's thread while the host waits here.
__attribute__((visibility("default"))) void UnregisterCallback() {
  if (registered) std::thread([callback = registered] { callback("[\"during unregister\"]"); }).join();
  registered = nullptr;
}
#endif

__attribute__((visibility("default"))) void StubReport(const char* text) {
  if (registered) registered(text);
}
}
