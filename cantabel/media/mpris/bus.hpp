#pragma once
// A private D-Bus connection of the library's own (the shared one ends the process when the bus goes
// away) with a main-loop thread of its own, started at the first subscription, on which every signal is
// subscribed and delivered.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "media/media_source.hpp"
#include "media/mpris/handles.hpp"

namespace cantabel::mpris {

using SignalHandler = std::function<void(GVariant* parameters)>;

struct SignalMatch {
  std::string sender;
  std::string interface;
  std::string member;
  std::string path;
  std::string arg0;
  bool arg0_is_namespace = false;
};

class Bus {
 public:
  [[nodiscard]] static Result<std::shared_ptr<Bus>> Connect();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  ~Bus();

  // A method call with a timeout; the reply must have the given type.
  [[nodiscard]] Result<VariantPtr> Call(const std::string& destination, const char* path, const char* interface,
                                        const char* method, GVariant* parameters, const GVariantType* reply_type);
  [[nodiscard]] Result<EventToken> Subscribe(const SignalMatch& match, SignalHandler handler);
  void Unsubscribe(EventToken token) noexcept;
  // Removes what is still subscribed, delivers the pending removals and joins the loop thread.
  void Shutdown() noexcept;

 private:
  explicit Bus(ConnectionPtr connection);
  bool StartLoop();
  EventToken SubscribeHere(const SignalMatch& match, SignalHandler handler);

  ConnectionPtr connection_;
  MainContextPtr context_;
  MainLoopPtr loop_;
  std::thread loop_thread_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::set<guint> subscriptions_;  // under mutex_
  int live_handlers_ = 0;          // handlers not yet released by GDBus; touched on the loop thread only
};

}  // namespace cantabel::mpris
