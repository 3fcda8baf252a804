#pragma once
// Work posted to the main loop from any thread, run there in the order it was posted. Posting never waits
// for the main thread, so a thread that the main thread is waiting for can still post.

#include <deque>
#include <functional>
#include <mutex>

typedef struct _GMainContext GMainContext;

namespace appshell {

class MainQueue {
 public:
  explicit MainQueue(GMainContext* context);
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  void post(std::function<void()> task);

 private:
  static int drain(void* self);

  GMainContext* context_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
  unsigned source_ = 0;
};

}  // namespace appshell
