#pragma once
// Storage for a global whose destructor must not run at process exit: the process may end while threads of
// the library still use it (a restart ends the process with a callback registered). The library destroys
// such globals itself, and only when it is unloaded with nothing registered.

#include <new>
#include <utility>

namespace cantabel {

template <typename T>
class Leaky {
 public:
  Leaky() { ::new (static_cast<void*>(storage_)) T(); }
  Leaky(const Leaky&) = delete;
  Leaky& operator=(const Leaky&) = delete;
  ~Leaky() = default;

  T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() noexcept { return &**this; }

  void Destroy() noexcept {
    if (alive_) (**this).~T();
    alive_ = false;
  }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  bool alive_ = true;
};

}  // namespace cantabel
