#include "bridge.hpp"

#include "base/handles.hpp"
#include "bridge_message.hpp"
#include "bridge_script.hpp"
#include "own_origin.hpp"

#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdlib>
#include <map>

namespace appshell {

namespace {

using ReplyPtr = base::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// What a page that has gone is told; nobody reads it, but a reply let go unanswered would make WebKit send
// one of its own.
constexpr const char* kPageGone = "the page that made the call has gone";

// The replies that pages wait for, by number. Main thread only: a reply and the context its answer is built
// in are WebKit's and JavaScriptCore's objects, made, used and let go on the main thread alone, so answering
// threads hold only a number. WebKit hands every message in its one shared context, through a wrapper that
// only pending replies keep once the message's signal has returned; its last release on a worker thread,
// while the main thread took the same wrapper up for the next message, left that message with a wrapper
// that had already let go of its global object (the crash in JSC::JSLockHolder at address 0x38).
class PendingReplies {
 public:
  std::uint64_t add(WebKitScriptMessageReply* reply, JSCContext* context) {
    const std::uint64_t id = next_id_++;
    pending_.emplace(id, Pending{ReplyPtr(webkit_script_message_reply_ref(reply)),
                                 base::GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
    return id;
  }

  // Builds and sends the answer of reply `id` if it is still pending; a dropped one is gone for good.
  void answer(std::uint64_t id, const nlohmann::json& envelope) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending pending = std::move(found->second);
    pending_.erase(found);
    // Answered as JSON text, which the page parses: building the value in this engine would make every
    // object here only to copy it across again.
    std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    base::GObjectPtr<JSCValue> value(jsc_value_new_string(pending.context.get(), text.c_str()));
    webkit_script_message_reply_return_value(pending.reply.get(), value.get());
  }

  void drop_all() {
    // Taken out first: a reply let go may run WebKit's code, which must find the table in order.
    std::map<std::uint64_t, Pending> gone;
    gone.swap(pending_);
    for (auto& [id, pending] : gone) webkit_script_message_reply_return_error_message(pending.reply.get(), kPageGone);
  }

 private:
  struct Pending {
    ReplyPtr reply;
    base::GObjectPtr<JSCContext> context;  // the message's, in which its answer is built
  };
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t next_id_ = 1;
};

}  // namespace

struct Bridge::Impl {
  std::string key;
  std::function<void(std::function<void()>)> post;
  std::function<void(BridgeCall)> on_call;
  std::function<bool()> page_is_own;
  // Owned here alone, so it ends on the main thread; responders reach it through weak references only.
  std::shared_ptr<PendingReplies> replies = std::make_shared<PendingReplies>();
  base::GObjectPtr<WebKitUserContentManager> manager;
  gulong signal_handler = 0;

  Responder make_responder(JSCValue* message, WebKitScriptMessageReply* reply) {
    const std::uint64_t id = replies->add(reply, jsc_value_get_context(message));
    return Responder([post = post, replies = std::weak_ptr(replies), id](nlohmann::json envelope) {
      post([replies, id, envelope = std::move(envelope)] {
        if (auto pending = replies.lock()) pending->answer(id, envelope);
      });
    });
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    Responder responder = impl.make_responder(message, reply);
    // The page's script posts JSON text; anything else (a frame that cannot know the key) decodes as nothing.
    base::GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
    auto decoded = decode_bridge_message(text ? text.get() : "", impl.key);
    if (!decoded) {
      responder.reject(decoded.error());
      return TRUE;
    }
    const bool own_origin = decoded->has_key && impl.page_is_own();
    impl.on_call({std::move(decoded->command), std::move(decoded->args), own_origin, std::move(responder)});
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
