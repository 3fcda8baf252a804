#include "bridge.hpp"

#include "base/handles.hpp"
#include "bridge_decoder.hpp"
#include "bridge_message.hpp"
#include "bridge_script.hpp"
#include "reply_book.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace appshell {

namespace {

using Clock = std::chrono::steady_clock;
using Post = std::function<void(std::function<void()>)>;
using ReplyPtr = base::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// What a page that has gone is told; nobody reads it, but a reply let go unanswered would make WebKit send
// one of its own.
constexpr const char* kPageGone = "the page that made the call has gone";

// A message this small is decoded in its own signal when none is being decoded before it: a few
// milliseconds. Larger ones are decoded off the main thread.
constexpr std::size_t kDecodeAtOnceBytes = 64u << 10;

// The main loop's share of the bridge's work at a time: routing calls, then taking answers in and sending
// replies. What is left goes on in a later turn, after the window has repainted and answered the desktop.
constexpr auto kSlice = std::chrono::milliseconds(8);

// A message's reply, and the context its answers are built in. Main thread only: both are WebKit's and
// JavaScriptCore's objects, made, used and let go on the main thread alone, so answering threads hold only
// a call's number. WebKit hands every message in its one shared context, through a wrapper that only
// waiting replies keep once the message's signal has returned; its last release on a worker thread, while
// the main thread took the same wrapper up for the next message, left that message with a wrapper that had
// already let go of its global object (the crash in JSC::JSLockHolder at address 0x38).
class PageReply final : public ReplyBook::Reply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PageReply() override {
    if (reply_) webkit_script_message_reply_return_error_message(reply_.get(), kPageGone);
  }
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // The answers go as JSON text, which the page parses: building the value in this engine would make every
  // object here only to copy it across again.
  void send(std::string answers) override {
    base::GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), answers.c_str()));
    answers = std::string();  // the engine's copy is enough from here on
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
  }

  void refuse(const std::string& reason) override {
    webkit_script_message_reply_return_error_message(reply_.get(), reason.c_str());
    reply_.reset();
  }

 private:
  ReplyPtr reply_;
  base::GObjectPtr<JSCContext> context_;
};

using PageName = std::shared_ptr<const std::string>;  // one per message, shared by its calls

// An answer from any thread, on its way to the book.
struct Arrived {
  std::uint64_t generation;
  PageName page;
  BridgeAnswer answer;
};

// Answers from any thread, until the main thread takes them in. Holds nothing of WebKit's, so the last of
// the responders may let go of it on any thread.
class Inbox {
 public:
  explicit Inbox(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Wakes the main thread when the inbox was empty; otherwise a wake, or the pump's next slice, is on its way.
  void put(Arrived arrived) {
    bool was_empty = false;
    {
      std::lock_guard lock(mutex_);
      was_empty = answers_.empty();
      answers_.push_back(std::move(arrived));
    }
    if (was_empty) wake_();
  }

  // The oldest answer, one at a time, so that what a slice leaves stays here for the next one.
  [[nodiscard]] std::optional<Arrived> take() {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return std::nullopt;
    Arrived oldest = std::move(answers_.front());
    answers_.pop_front();
    return oldest;
  }

  [[nodiscard]] bool empty() {
    std::lock_guard lock(mutex_);
    return answers_.empty();
  }

 private:
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<Arrived> answers_;
};

// The calls of one message, routed one at a time from `next` on.
struct Batch {
  std::vector<PageCall> calls;
  std::size_t next = 0;
  PageName page;
  std::uint64_t generation;
  bool own_origin;
};

// A message's reply while its text is decoded off the main thread; empty once its page has gone.
struct Decoding {
  std::unique_ptr<PageReply> reply;
  std::uint64_t generation;
  bool own_origin;
};

}  // namespace

// The bridge's work on the main thread: messages in, calls routed in their order, answers gathered into
// the pages' replies, all in slices of the main loop's time. Main thread only, but for the inbox.
class Bridge::Channel : public std::enable_shared_from_this<Channel> {
 public:
  Channel(std::string key, Post post, std::function<void(BridgeCall)> on_call, std::function<bool()> page_is_own)
      : key_(key),
        post_(std::move(post)),
        on_call_(std::move(on_call)),
        page_is_own_(std::move(page_is_own)),
        decoder_(std::move(key), post_) {}

  ~Channel() {
    if (continuation_ != 0) g_source_remove(continuation_);
  }

  // After the constructor, which cannot hand out references to itself.
  void start() {
    inbox_ = std::make_shared<Inbox>([post = post_, weak = weak_from_this()] {
      post([weak] {
        if (auto self = weak.lock(); self && self->continuation_ == 0) self->pump();
      });
    });
  }

  void receive(JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
    // A command may end the window, and with it the bridge, while this still runs.
    const auto self = shared_from_this();
    auto reply = std::make_unique<PageReply>(webkit_reply, jsc_value_get_context(message));
    // The page's script posts JSON text; anything else comes from a frame that cannot know the key.
    base::GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
    if (!text) return reply->refuse(kMessageWithoutKey);
    Decoding slot{std::move(reply), book_.generation(), page_is_own_()};
    const std::string_view view(text.get());
    if (view.size() > kMaxMessageBytes) return slot.reply->refuse(kMessageTooLarge);
    if (decoding_.empty() && view.size() <= kDecodeAtOnceBytes) {
      received(std::move(slot), decode_bridge_message(view, key_));
    } else {
      // Results come back in the order the messages came, so the oldest waiting slot is always theirs.
      decoding_.push_back(std::move(slot));
      decoder_.decode(std::move(text), [weak = weak_from_this()](BridgeDecoder::Decoded decoded) {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        Decoding done = std::move(self->decoding_.front());
        self->decoding_.pop_front();
        self->received(std::move(done), std::move(decoded));
        self->pump();
      });
    }
    pump();
  }

  void page_gone() {
    book_.drop_all(kPageGone);
    for (auto& slot : decoding_) {
      if (slot.reply) slot.reply->refuse(kPageGone);
      slot.reply.reset();
    }
  }

  void close() {
    closed_ = true;
    page_gone();
  }

 private:
  // A message that cannot be read is refused as a whole; one that can waits in the book for its answers,
  // its malformed calls answered with their refusals, the others queued to be routed in their order.
  void received(Decoding slot, BridgeDecoder::Decoded decoded) {
    if (!decoded) {
      if (slot.reply) slot.reply->refuse(decoded.error());
      return;
    }
    if (slot.generation != book_.generation()) return;  // its page went while it was decoded
    auto page = std::make_shared<const std::string>(std::move(decoded->page));
    book_.wait(*page, std::move(slot.reply));
    batches_.push_back(Batch{std::move(decoded->calls), 0, std::move(page), slot.generation, slot.own_origin});
  }

  Responder make_responder(const Batch& batch, std::uint64_t id) {
    return Responder([inbox = inbox_, page = batch.page, generation = batch.generation, id](nlohmann::json envelope) {
      inbox->put(Arrived{generation, page, BridgeAnswer{id, std::move(envelope)}});
    });
  }

  // Routes the next call; false when none is left. Calls of a page that has gone are let go unrun: their
  // answers could reach nobody, and the next page's calls would wait behind them.
  bool route_next() {
    while (!batches_.empty() && batches_.front().next == batches_.front().calls.size()) batches_.pop_front();
    if (batches_.empty()) return false;
    Batch& batch = batches_.front();
    PageCall& call = batch.calls[batch.next++];
    if (batch.generation != book_.generation()) {
      call = PageCall{};
      return true;
    }
    if (!call.refusal.empty()) {
      book_.answer(batch.generation, *batch.page, {call.id, {{"ok", false}, {"error", std::move(call.refusal)}}});
      return true;
    }
    on_call_({std::move(call.command), std::move(call.args), batch.own_origin, make_responder(batch, call.id)});
    return true;
  }

  // One slice: calls routed for up to half of it, then the answers that have come taken into the book for
  // the rest, then every reply that has answers sent. Should a command run a main loop of its own, this
  // could run again inside it: the inner run leaves the work to the outer one.
  void pump() {
    if (pumping_ || closed_) return;
    pumping_ = true;
    const auto start = Clock::now();
    while (Clock::now() - start < kSlice / 2 && !closed_ && route_next()) {
    }
    while (Clock::now() - start < kSlice) {
      auto next = inbox_->take();
      if (!next) break;
      book_.answer(next->generation, *next->page, std::move(next->answer));
    }
    book_.send();
    pumping_ = false;
    if (!closed_ && (!batches_.empty() || !inbox_->empty())) continue_later();
  }

  // At idle priority, below the window's repaint and input.
  void continue_later() {
    if (continuation_ != 0) return;
    continuation_ = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          if (auto self = static_cast<std::weak_ptr<Channel>*>(data)->lock()) {
            self->continuation_ = 0;
            self->pump();
          }
          return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<Channel>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<Channel>*>(data); });
  }

  const std::string key_;
  const Post post_;
  const std::function<void(BridgeCall)> on_call_;
  const std::function<bool()> page_is_own_;
  std::shared_ptr<Inbox> inbox_;
  ReplyBook book_;
  std::deque<Decoding> decoding_;
  std::deque<Batch> batches_;
  guint continuation_ = 0;
  bool pumping_ = false;
  bool closed_ = false;
  // Last: it stops, with its thread, before the rest goes.
  BridgeDecoder decoder_;
};

struct Bridge::Impl {
  // Owned here alone, so it ends on the main thread; the work it posts reaches it through weak references.
  std::shared_ptr<Channel> channel;
  base::GObjectPtr<WebKitUserContentManager> manager;
  gulong signal_handler = 0;

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    static_cast<Impl*>(data)->channel->receive(message, reply);
    return TRUE;
  }
};

Bridge::Bridge(const PageNames& names, const nlohmann::json& services, std::function<void(std::function<void()>)> post,
               std::function<void(BridgeCall)> on_call, std::function<bool()> page_is_own)
    : impl_(std::make_unique<Impl>()) {
  impl_->manager.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* manager = impl_->manager.get();
  std::string key = add_bridge_script(manager, names, services);
  impl_->channel =
      std::make_shared<Channel>(std::move(key), std::move(post), std::move(on_call), std::move(page_is_own));
  impl_->channel->start();

  const std::string& name = names.message_handler;
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr);
  std::string signal = "script-message-with-reply-received::" + name;
  impl_->signal_handler = g_signal_connect(manager, signal.c_str(), G_CALLBACK(Impl::on_message), impl_.get());
}

Bridge::~Bridge() {
  // The web view may keep the manager a while longer: no message may reach this bridge once it is gone. The
  // handler stays registered, so that the page's later calls still wait for WebKit's own answer; without
  // it they would fail at once, and a page that calls again on failure would spin and never let its web
  // process end (which WebKit's watchdog then aborts).
  g_signal_handler_disconnect(impl_->manager.get(), impl_->signal_handler);
  impl_->channel->close();
}

WebKitUserContentManager* Bridge::content() const { return impl_->manager.get(); }

void Bridge::page_gone() { impl_->channel->page_gone(); }

}  // namespace appshell
