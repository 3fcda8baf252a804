#include "bridge.hpp"

#include "bridge_message.hpp"
#include "bridge_script.hpp"
#include "own_origin.hpp"

#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

namespace appshell {

namespace {

using ReplyPtr = base::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

struct Handler {
  std::string key;
  std::function<void(std::function<void()>)> post;
  std::function<void(BridgeCall)> on_call;
  std::function<bool()> page_is_own;
};

Responder make_responder(Handler& handler, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto context =
      std::make_shared<base::GObjectPtr<JSCContext>>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))));
  auto answer = std::make_shared<ReplyPtr>(webkit_script_message_reply_ref(reply));
  return Responder([post = handler.post, context, answer](nlohmann::json envelope) {
    post([context, answer, envelope = std::move(envelope)] {
      std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      base::GObjectPtr<JSCValue> value(jsc_value_new_from_json(context->get(), text.c_str()));
      webkit_script_message_reply_return_value(answer->get(), value.get());
    });
  });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& handler = *static_cast<Handler*>(data);
  Responder responder = make_responder(handler, message, reply);
  base::GCharPtr json(jsc_value_to_json(message, 0));
  auto decoded = decode_bridge_message(json ? json.get() : "", handler.key);
  if (!decoded) {
    responder.reject(decoded.error());
    return TRUE;
  }
  const bool own_origin = decoded->has_key && handler.page_is_own();
  handler.on_call({std::move(decoded->command), std::move(decoded->args), own_origin, std::move(responder)});
  return TRUE;
}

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

base::GObjectPtr<WebKitUserContentManager> make_bridge(const PageNames& names, const nlohmann::json& services,
                                                       std::function<void(std::function<void()>)> post,
                                                       std::function<void(BridgeCall)> on_call,
                                                       std::function<bool()> page_is_own) {
  base::GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  std::string key = random_key();
  std::string source = bridge_source(names, services, key);
  std::string own_pages = own_origin(names.scheme) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager.get(), script);
  webkit_user_script_unref(script);

  const std::string& name = names.message_handler;
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), name.c_str(), nullptr);
  auto* handler = new Handler{key, std::move(post), std::move(on_call), std::move(page_is_own)};
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect_data(
      manager.get(), signal.c_str(), G_CALLBACK(on_message), handler,
      [](gpointer p, GClosure*) { delete static_cast<Handler*>(p); }, GConnectFlags{});
  return manager;
}

}  // namespace appshell
