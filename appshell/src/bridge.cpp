#include "bridge.hpp"

#include "base/handles.hpp"
#include "bridge_message.hpp"
#include "bridge_script.hpp"
#include "own_origin.hpp"

#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

namespace appshell {

namespace {

using ReplyPtr = base::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// What a page that has gone is told; nobody reads it, but a reply let go unanswered would make WebKit send
// one of its own.
constexpr const char* kPageGone = "the page that made the call has gone";

// The pages' messages whose replies wait to carry answers back, and the answers that wait for a reply, by
// page. Main thread only: a reply and the context its answer is built in are WebKit's and JavaScriptCore's
// objects, made, used and let go on the main thread alone, so answering threads hold only a call's number.
// WebKit hands every message in its one shared context, through a wrapper that only waiting replies keep
// once the message's signal has returned; its last release on a worker thread, while the main thread took
// the same wrapper up for the next message, left that message with a wrapper that had already let go of its
// global object (the crash in JSC::JSLockHolder at address 0x38).
//
// A reply carries every answer to its page ready when it goes, so that a busy page gets many answers in one
// message instead of one message each; the page keeps a message waiting while it has calls unanswered. Only
// the page's newest message waits: one that came before it is answered at once, with nothing when nothing
// is ready. A page that posts in more turns than its answers come in would otherwise leave its messages
// waiting without end, each holding its promise and calls in the page and its reply here.
class Replies : public std::enable_shared_from_this<Replies> {
 public:
  explicit Replies(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}

  // The answers of calls made before the pages were let go are nobody's.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

  void wait(const std::string& page, WebKitScriptMessageReply* reply, JSCContext* context) {
    pages_[page].waiting.push_back(Waiting{ReplyPtr(webkit_script_message_reply_ref(reply)),
                                           base::GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
    send(page);
  }

  // Queued for the page's next reply. Answers that come in one turn of the main loop go together.
  void answer(std::uint64_t generation, const std::string& page, std::uint64_t id, nlohmann::json envelope) {
    if (generation != generation_) return;
    Page& waiting = pages_[page];
    waiting.ready.emplace_back(id, std::move(envelope));
    if (waiting.send_due) return;
    waiting.send_due = true;
    post_([weak = weak_from_this(), generation, page] {
      auto replies = weak.lock();
      if (!replies || replies->generation_ != generation) return;
      replies->pages_[page].send_due = false;
      replies->send(page);
    });
  }

  void drop_all() {
    generation_++;
    // Taken out first: a reply let go may run WebKit's code, which must find the table in order.
    std::map<std::string, Page> gone;
    gone.swap(pages_);
    for (auto& [name, page] : gone)
      for (auto& waiting : page.waiting)
        webkit_script_message_reply_return_error_message(waiting.reply.get(), kPageGone);
  }

 private:
  struct Waiting {
    ReplyPtr reply;
    base::GObjectPtr<JSCContext> context;  // the message's, in which the answers are built
  };
  struct Page {
    std::deque<Waiting> waiting;
    std::vector<BridgeAnswer> ready;
    bool send_due = false;
  };

  // The page's oldest waiting reply takes every answer ready for it, and every reply older than the newest
  // goes too. Answers go as JSON text, which the page parses: building the value in this engine would make
  // every object here only to copy it across again.
  void send(const std::string& name) {
    Page& page = pages_[name];
    while (!page.waiting.empty() && (!page.ready.empty() || page.waiting.size() > 1)) {
      Waiting waiting = std::move(page.waiting.front());
      page.waiting.pop_front();
      std::string text = encode_bridge_answers(page.ready);
      page.ready.clear();
      base::GObjectPtr<JSCValue> value(jsc_value_new_string(waiting.context.get(), text.c_str()));
      webkit_script_message_reply_return_value(waiting.reply.get(), value.get());
    }
  }

  std::function<void(std::function<void()>)> post_;
  std::map<std::string, Page> pages_;
  std::uint64_t generation_ = 1;
};

}  // namespace

struct Bridge::Impl {
  std::string key;
  std::function<void(std::function<void()>)> post;
  std::function<void(BridgeCall)> on_call;
  std::function<bool()> page_is_own;
  // Owned here alone, so it ends on the main thread; responders reach it through weak references only.
  std::shared_ptr<Replies> replies;
  base::GObjectPtr<WebKitUserContentManager> manager;
  gulong signal_handler = 0;

  Responder make_responder(const std::string& page, std::uint64_t id) {
    return Responder([post = post, weak = std::weak_ptr(replies), generation = replies->generation(), page,
                      id](nlohmann::json envelope) {
      post([weak, generation, page, id, envelope = std::move(envelope)]() mutable {
        if (auto replies = weak.lock()) replies->answer(generation, page, id, std::move(envelope));
      });
    });
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    // The page's script posts JSON text; anything else (a frame that cannot know the key) carries no calls.
    base::GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
    auto decoded = decode_bridge_message(text ? text.get() : "", impl.key);
    if (!decoded) {
      // The page tells the calls of this message that they were refused.
      webkit_script_message_reply_return_error_message(reply, decoded.error().c_str());
      return TRUE;
    }
    impl.replies->wait(decoded->page, reply, jsc_value_get_context(message));
    const bool own_origin = decoded->has_key && impl.page_is_own();
    for (auto& call : decoded->calls)
      impl.on_call(
          {std::move(call.command), std::move(call.args), own_origin, impl.make_responder(decoded->page, call.id)});
    return TRUE;
  }
};

namespace {

void fill(std::string& source, std::string_view placeholder, const std::string& value) {
  source.replace(source.find(placeholder), placeholder.size(), value);
}

// Our own names, configuration and key, serialised as JSON, which is a valid script expression.
std::string bridge_source(const PageNames& names, const nlohmann::json& services, const std::string& key) {
  std::string source(kBridgeScript);
  nlohmann::json page_names = {
      {"bridge", names.bridge_global}, {"deliver", names.deliver_global}, {"handler", names.message_handler}};
  fill(source, "__NAMES__", page_names.dump(-1, ' ', true));
  fill(source, "__SERVICES__", services.dump(-1, ' ', true));
  fill(source, "__KEY__", nlohmann::json(key).dump());
  return source;
}

std::string random_key() {
  unsigned char bytes[16];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) std::abort();
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

}  // namespace

Bridge::Bridge(const PageNames& names, const nlohmann::json& services, std::function<void(std::function<void()>)> post,
               std::function<void(BridgeCall)> on_call, std::function<bool()> page_is_own)
    : impl_(std::make_unique<Impl>()) {
  impl_->key = random_key();
  impl_->post = std::move(post);
  impl_->on_call = std::move(on_call);
  impl_->page_is_own = std::move(page_is_own);
  impl_->replies = std::make_shared<Replies>(impl_->post);
  impl_->manager.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* manager = impl_->manager.get();

  std::string source = bridge_source(names, services, impl_->key);
  std::string own_pages = own_origin(names.scheme) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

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
  impl_->replies->drop_all();
}

WebKitUserContentManager* Bridge::content() const { return impl_->manager.get(); }

void Bridge::page_gone() { impl_->replies->drop_all(); }

}  // namespace appshell
