#include "appshell/plugins/http.hpp"

#include "../arguments.hpp"
#include "../plugin_http_client.hpp"
#include "forbidden_headers.hpp"
#include "url_scope.hpp"

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/http_status.hpp"
#include "base/net/http_client.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace appshell {

namespace {

using Json = nlohmann::json;
using Result = std::expected<Json, std::string>;

// A page's response body may decode to this much when the page reads it by its number, and to this much
// when it comes whole in one call's answer: what the web UI reads so (the services' JSON) is far smaller,
// and a body is held about twice over until its answer has gone.
constexpr std::uint64_t kMaxBodyBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kMaxAnsweredBodyBytes = std::uint64_t{8} << 20;

// One request of the page, from fetch until its body has been read. The body is gathered here as bytes,
// which the answer carries as they are: the bridge writes them into its reply as base64, with no copy between.
struct PendingFetch {
  base::net::Request request;
  std::atomic<bool> cancel{false};
  std::atomic<bool> sent{false};
  std::optional<base::net::Response> response;  // set by fetch_send, read by fetch_read_body
  std::vector<std::uint8_t> body;               // the client's thread only, until the transfer is done
  bool out_of_memory = false;
  std::mutex mutex;
};

// One-call requests under a page's abort key, until they end; the key's cancel is the numbered path's.
struct AbortKeys {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<PendingFetch>, std::less<>> by_key;
};

struct HttpClient {
  base::net::Client client;
  std::shared_ptr<AbortKeys> aborts = std::make_shared<AbortKeys>();
};

std::uint64_t announced_length(const base::net::HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    std::uint64_t length = 0;
    if (base::equals_ignoring_ascii_case(name, "content-length") &&
        std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc())
      return length;
  }
  return 0;
}

// The body goes into the pending fetch's own bytes, its announced length reserved at once (a hint only: a
// coded body decodes to more).
void gather_body(PendingFetch& pending, std::uint64_t cap) {
  pending.request.max_body_bytes = cap;
  pending.request.on_head = [fetch = &pending, cap](const base::net::ResponseHead& head) {
    try {
      fetch->body.reserve(static_cast<std::size_t>(std::min(announced_length(head.headers), cap)));
    } catch (const std::bad_alloc&) {
      fetch->out_of_memory = true;
      fetch->cancel = true;
    }
  };
  pending.request.on_body = [fetch = &pending](std::string_view piece) {
    try {
      fetch->body.insert(fetch->body.end(), piece.begin(), piece.end());
    } catch (const std::bad_alloc&) {
      fetch->out_of_memory = true;
      fetch->cancel = true;
    }
  };
}

// The transfer's failure text, or the lack of memory for its body.
std::string failure_text(const PendingFetch& pending, const base::net::Error& error) {
  return pending.out_of_memory ? "out of memory for the response body from " + pending.request.url : error.text;
}

bool invoke_answers_whole(const Json& args) { return args.value("respond", Json()) == true; }

// The page's request checked against the scope and made ready to go out, or why it may not.
std::expected<std::shared_ptr<PendingFetch>, std::string> prepare(const Json& args,
                                                                  const std::optional<CommandScope>& scope) {
  const Json config = args.value("clientConfig", Json::object());
  auto url = text_arg(config, "url");
  if (!url) return std::unexpected(url.error());
  auto allowed = http::check_scope(*url, scope.value_or(CommandScope{}));
  if (!allowed) return std::unexpected(allowed.error());
  auto pending = std::make_shared<PendingFetch>();
  auto& request = pending->request;
  request.url = *url;
  request.method = config.value("method", std::string("GET"));
  auto headers = header_pairs_arg(config.value("headers", Json()));
  if (!headers) return std::unexpected(headers.error());
  if (auto sendable = http::check_request_headers(*headers); !sendable) return std::unexpected(sendable.error());
  request.headers = std::move(*headers);
  if (auto data = config.value("data", Json()); data.is_string()) {
    // As in the page's own fetch: libcurl would otherwise turn a GET with a body into a POST.
    if (request.method == "GET" || request.method == "HEAD")
      return std::unexpected("a GET or HEAD request cannot have a body");
    request.body = base::base64_decode(data.get<std::string>());
  }
  gather_body(*pending, invoke_answers_whole(args) ? kMaxAnsweredBodyBytes : kMaxBodyBytes);
  request.cancel = &pending->cancel;
  request.time_limit = kPageRequestTimeLimit;
  request.check_redirect =
      [scope = scope.value_or(CommandScope{})](const std::string& target) -> std::optional<std::string> {
    auto ok = http::check_scope(target, scope);
    return ok ? std::nullopt : std::optional(ok.error());
  };
  return pending;
}

Json pairs(const base::net::HeaderList& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

Json head_of(const base::net::Response& response) {
  return Json{{"status", response.status},
              {"statusText", std::string(base::reason_phrase(response.status).value_or(""))},
              {"url", response.url},
              {"headers", pairs(response.headers)}};
}

// No thread waits for the transfer: the client reports it from its own loop, which only settles the page's
// promise (a post to the main loop), so a chat's hundreds of requests in flight hold no worker. `done` keeps
// the request the client reads from alive until then, even if the page lets go of its number.
template <typename Done>
void send(App& app, const std::shared_ptr<PendingFetch>& pending, Done done) {
  app.state<HttpClient>().client.send_async(
      pending->request,
      [pending, done = std::move(done)](base::net::Outcome response) mutable { done(*pending, std::move(response)); });
}

// A request the page opens to send or cancel by its number; or, asked with "respond", one sent at once and
// answered whole, which the page cancels by the abort key it may give: a chat's many requests each cross
// the bridge once, not three times.
void fetch(App& app, Invoke& invoke, const std::optional<CommandScope>& scope) {
  auto pending = prepare(invoke.args, scope);
  if (!pending) return invoke.responder.reject(pending.error());
  if (!invoke_answers_whole(invoke.args)) return invoke.responder.resolve(app.resources().add(*pending));
  auto key = invoke.args.value("abort", Json());
  if (!key.is_null() && !key.is_string()) return invoke.responder.reject("invalid argument `abort`");
  auto aborts = app.state<HttpClient>().aborts;
  if (key.is_string()) {
    std::lock_guard lock(aborts->mutex);
    if (!aborts->by_key.try_emplace(key.get<std::string>(), *pending).second)
      return invoke.responder.reject("the abort key is already in use");
  }
  send(app, *pending, [responder = invoke.responder, aborts, key](PendingFetch& fetch, base::net::Outcome response) {
    if (key.is_string()) {
      std::lock_guard lock(aborts->mutex);
      aborts->by_key.erase(key.get_ref<const std::string&>());
    }
    if (!response) return responder.reject(failure_text(fetch, response.error()));
    Json answer = head_of(*response);
    answer["body"] = Json::binary(std::move(fetch.body));
    responder.resolve(std::move(answer));
  });
}

void fetch_send(App& app, Invoke& invoke) {
  auto pending = resource_arg<PendingFetch>(app, invoke.args);
  if (!pending) return invoke.responder.reject(pending.error());
  if ((*pending)->sent.exchange(true)) return invoke.responder.reject("request was already sent");
  auto rid = invoke.args["rid"];
  send(app, *pending, [&app, responder = invoke.responder, rid](PendingFetch& fetch, base::net::Outcome response) {
    if (!response) {
      // Nothing is left to read: the page's number goes with the failure.
      app.resources().close(rid.get<ResourceTable::Id>());
      return responder.reject(failure_text(fetch, response.error()));
    }
    Json head = head_of(*response);
    head["rid"] = rid;
    {
      std::lock_guard lock(fetch.mutex);
      fetch.response = std::move(*response);
    }
    responder.resolve(std::move(head));
  });
}

Result fetch_read_body(App& app, const Json& args) {
  auto pending = resource_arg<PendingFetch>(app, args);
  if (!pending) return std::unexpected(pending.error());
  std::lock_guard lock((*pending)->mutex);
  if (!(*pending)->response) return std::unexpected("the response has not arrived");
  Json body = Json::binary(std::move((*pending)->body));
  app.resources().close(args["rid"].get<ResourceTable::Id>());
  return body;
}

// Cancels a request by its number, or a one-call request by its abort key; a key whose request has ended
// already is no error, since the page's abort may cross its answer.
Result fetch_cancel(App& app, const Json& args) {
  if (auto key = args.find("abort"); key != args.end() && key->is_string()) {
    auto& aborts = *app.state<HttpClient>().aborts;
    std::lock_guard lock(aborts.mutex);
    auto found = aborts.by_key.find(key->get_ref<const std::string&>());
    if (found == aborts.by_key.end()) return nullptr;
    if (auto pending = found->second.lock()) pending->cancel = true;
    return nullptr;
  }
  auto pending = resource_arg<PendingFetch>(app, args);
  if (!pending) return std::unexpected(pending.error());
  (*pending)->cancel = true;
  return nullptr;
}

}  // namespace

Plugin make_http_plugin() {
  Plugin plugin{.name = "http",
                .setup = [](App& app) -> std::expected<void, std::string> {
                  auto client = make_plugin_http_client(app);
                  if (!client) return std::unexpected(client.error());
                  app.manage<HttpClient>(HttpClient{std::move(*client)});
                  return {};
                },
                .on_event = nullptr,
                .commands = {}};
  auto& c = plugin.commands;
  c["fetch"] = [](App& app, Invoke& invoke, const std::optional<CommandScope>& scope) { fetch(app, invoke, scope); };
  c["fetch_send"] = [](App& app, Invoke& invoke, const auto&) { fetch_send(app, invoke); };
  c["fetch_read_body"] = [](App& app, Invoke& invoke, const auto&) {
    settle(invoke.responder, fetch_read_body(app, invoke.args));
  };
  c["fetch_cancel"] = [](App& app, Invoke& invoke, const auto&) {
    settle(invoke.responder, fetch_cancel(app, invoke.args));
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
