/*
 * Owns a private session-bus connection and a main-loop thread with its own GLib context, on which
 * every signal subscription is made and delivered. Subscribe hands its work to that thread through
 * an idle source and waits for it, unless it already runs there. Each subscription carries a
 * Subscriber whose release by GDBus lowers a live count. Shutdown posts a final step that
 * unsubscribes what is left and quits the loop; the thread then keeps iterating until every
 * release has arrived, and only after the join is the connection closed.
 */
#include "media/mpris/bus.hpp"

#include <condition_variable>

namespace cantabel::mpris {
namespace {

constexpr int kCallTimeoutMs = 1000;

// Takes ownership of `raw` and frees it; a null error gives the fallback text as the message.
SourceError ErrorOf(GError* raw, const char* fallback) {
  const ErrorPtr error(raw);
  return SourceError{error ? error->message : fallback};
}

// The user data of one subscription; `live_handlers` points at the owning Bus's count, which stays
// valid because the loop thread drains every release before Shutdown returns.
struct Subscriber {
  SignalHandler handler;
  int* live_handlers;
};

void DeliverSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer data) {
  try {
    static_cast<Subscriber*>(data)->handler(parameters);
  } catch (...) {
    // Nothing may escape into GLib.
  }
}

// GDBus's destroy notify for a subscription, run on the loop thread once the subscription is gone
// and no delivery of it can follow.
void ReleaseSubscriber(gpointer data) {
  auto* subscriber = static_cast<Subscriber*>(data);
  --*subscriber->live_handlers;
  delete subscriber;
}

// Runs `work` on the loop thread at `priority` (never on the calling thread, as g_main_context_invoke may).
template <typename Work>
void Post(GMainContext* context, int priority, Work* work) {
  // A one-shot idle source; `work` is not owned (no destroy notify), so the caller must keep it
  // alive until it has run, as Subscribe's wait and Shutdown's join do.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      work, nullptr);
  g_source_attach(source, context);
  // The attached context holds its own reference to the source.
  g_source_unref(source);
}

}  // namespace

Result<std::shared_ptr<Bus>> Bus::Connect() {
  GError* raw = nullptr;
  // The address is resolved and connected by hand so that the connection is a private one rather
  // than the process-wide shared connection.
  const CharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  if (!address) return std::unexpected(ErrorOf(raw, "no session bus"));
  ConnectionPtr connection(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw));
  if (!connection) return std::unexpected(ErrorOf(raw, "cannot connect to the session bus"));
  // Without this, losing the bus would end the whole process.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return std::shared_ptr<Bus>(new Bus(std::move(connection)));
}

Bus::Bus(ConnectionPtr connection)
    : connection_(std::move(connection)),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_.get(), FALSE)) {}

Bus::~Bus() {
  // On the loop thread itself, Shutdown would join its own thread, so the destructor skips it
  // there.
  if (loop_thread_.get_id() != std::this_thread::get_id()) Shutdown();
}

Result<VariantPtr> Bus::Call(const std::string& destination, const char* path, const char* interface,
                             const char* method, GVariant* parameters, const GVariantType* reply_type) {
  GError* raw = nullptr;
  // NO_AUTO_START keeps a call from launching a service that is not running; a reply of another
  // type than `reply_type` comes back as an error.
  VariantPtr reply(g_dbus_connection_call_sync(connection_.get(), destination.c_str(), path, interface, method,
                                               parameters, reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                                               nullptr, &raw));
  if (!reply) return std::unexpected(ErrorOf(raw, "call failed"));
  return reply;
}

// Called under mutex_; refuses after Shutdown, and starts the thread only once.
bool Bus::StartLoop() {
  if (stopped_) return false;
  if (loop_thread_.joinable()) return true;
  loop_thread_ = std::thread([this] {
    // Made the thread-default context, so subscriptions made on this thread deliver their signals
    // here.
    g_main_context_push_thread_default(context_.get());
    g_main_loop_run(loop_.get());
    // The removals' releases arrive as sources of this context; deliver them and whatever else is queued.
    while (live_handlers_ > 0) g_main_context_iteration(context_.get(), TRUE);
    while (g_main_context_pending(context_.get())) g_main_context_iteration(context_.get(), FALSE);
    g_main_context_pop_thread_default(context_.get());
  });
  return true;
}

EventToken Bus::SubscribeHere(const SignalMatch& match, SignalHandler handler) {
  // An empty field becomes null, which GDBus treats as matching anything.
  const auto text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  auto* subscriber = new Subscriber{std::move(handler), &live_handlers_};
  // Raised before subscribing, on the loop thread, so the drain after the loop cannot miss a
  // release.
  ++live_handlers_;
  const guint id = g_dbus_connection_signal_subscribe(
      connection_.get(), text(match.sender), text(match.interface), text(match.member), text(match.path),
      text(match.arg0), match.arg0_is_namespace ? G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE : G_DBUS_SIGNAL_FLAGS_NONE,
      DeliverSignal, subscriber, ReleaseSubscriber);
  std::lock_guard lock(mutex_);
  subscriptions_.insert(id);
  return id;
}

Result<EventToken> Bus::Subscribe(const SignalMatch& match, SignalHandler handler) {
  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;
  EventToken token = 0;
  // Captures locals by reference; the wait below keeps them alive until the work has run.
  auto work = [&] {
    token = SubscribeHere(match, std::move(handler));
    std::lock_guard lock(done_mutex);
    done = true;
    done_cv.notify_all();
  };
  bool on_loop_thread = false;
  {
    // Checked and posted under mutex_, so the work is queued before the quit of a shutdown and runs first.
    std::lock_guard lock(mutex_);
    if (!StartLoop()) return std::unexpected(SourceError{"the connection is closed"});
    on_loop_thread = g_main_context_is_owner(context_.get());
    if (!on_loop_thread) Post(context_.get(), G_PRIORITY_DEFAULT, &work);
  }
  // On the loop thread (say, from inside a signal handler) waiting for a posted job would never
  // end, so the subscription is made at once.
  if (on_loop_thread) return SubscribeHere(match, std::move(handler));
  std::unique_lock lock(done_mutex);
  done_cv.wait(lock, [&] { return done; });
  return token;
}

void Bus::Unsubscribe(EventToken token) noexcept {
  {
    std::lock_guard lock(mutex_);
    // Only tokens still recorded are unsubscribed, so token 0, unknown tokens and ones already
    // swept by Shutdown do nothing.
    if (!subscriptions_.erase(static_cast<guint>(token))) return;
  }
  g_dbus_connection_signal_unsubscribe(connection_.get(), static_cast<guint>(token));
}

void Bus::Shutdown() noexcept {
  bool running = false;
  {
    std::lock_guard lock(mutex_);
    // A second call returns at once; from here on Subscribe fails.
    if (stopped_) return;
    stopped_ = true;
    running = loop_thread_.joinable();
  }
  auto finish = [this] {
    std::set<guint> remaining;
    {
      std::lock_guard lock(mutex_);
      remaining.swap(subscriptions_);
    }
    for (const guint id : remaining) g_dbus_connection_signal_unsubscribe(connection_.get(), id);
    g_main_loop_quit(loop_.get());
  };
  if (running) {
    // Low priority lets queued subscriptions and deliveries at default priority run first; the
    // loop thread then drains the releases before the join returns.
    Post(context_.get(), G_PRIORITY_LOW, &finish);
    loop_thread_.join();
  }
  // Reached also when the loop never started: the connection is closed either way.
  g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

}  // namespace cantabel::mpris
