/*
 * Builds the app's WebKit context. Website data goes under the app's data folder and the cache
 * under the user cache folder. A handler serves the app's scheme from its asset table, and the
 * security manager marks that scheme secure and CORS-enabled. Each scheme answer carries a
 * Content-Security-Policy header built from the configured policy, with HTML bodies passed in for
 * their inline scripts. In test mode the context also trusts a fake certificate for the named
 * hosts and allows automation sessions, which open views through a function the caller supplies.
 */
#include "web_context.hpp"

#include "appshell/content_security_policy.hpp"
#include "own_origin.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace appshell {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& text) {
  // Every failure is reported as G_IO_ERROR_NOT_FOUND, whatever its text says.
  base::GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// What the scheme handler serves, from which origin, and under which policy.
struct SchemeFiles {
  const AssetTable* table;
  std::string pages;  // "<origin>/"
  ContentSecurityPolicy policy;
};

// Every answer carries the policy: any of them can be opened as a document (an SVG can run scripts). Only
// HTML has inline scripts whose digests it lists.
std::string policy_of(const ContentSecurityPolicy& policy, const AssetResponse& answer) {
  if (answer.content_type != "text/html") return policy_header(policy, {});
  return policy_header(policy, std::string_view(reinterpret_cast<const char*>(answer.body.data()), answer.body.size()));
}

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& files = *static_cast<const SchemeFiles*>(data);
  const AssetTable* table = files.table;
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!table || !uri.starts_with(files.pages)) {
    finish_with_error(request, "not found");
    return;
  }
  // A null path is treated as an empty one.
  auto answer = answer_asset_request(*table, path ? path : "");
  if (!answer) {
    finish_with_error(request, answer.error());
    return;
  }
  // The size is read before the body is moved out below.
  auto size = static_cast<gssize>(answer->body.size());
  const std::string policy = policy_of(files.policy, *answer);
  // The body moves to the heap so the GBytes can use it without a copy. The free function deletes
  // it when the last reference goes.
  auto* body = new std::vector<std::uint8_t>(std::move(answer->body));
  base::GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
  base::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  base::GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
  // An empty policy adds no header.
  if (!policy.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct AutomationTarget {
  WebKitWebView* (*view)(void*);
  void* app;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  return target->view(target->app);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  // The session is given the program's name.
  webkit_application_info_set_name(info, g_get_prgname());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Views that the automation session asks for come from the caller's function, which receives the
  // app pointer.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

void trust_fake_certificate(WebKitWebContext* context, const TestSettings& test) {
  // With no certificate file there is nothing to trust.
  if (test.cert_file.empty()) return;
  GError* raw = nullptr;
  base::GObjectPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_file(test.cert_file.c_str(), &raw));
  if (!certificate) {
    base::GErrorPtr error(raw);
    std::fprintf(stderr, "test certificate not loaded: %s\n", error->message);
    return;
  }
  // The same certificate is accepted for each fake host.
  for (const auto& host : test.fake_hosts)
    webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), host.c_str());
}

}  // namespace

base::GObjectPtr<WebKitWebContext> make_web_context(const Config& config, const std::filesystem::path& data_dir,
                                                    WebKitWebView* (*automation_view)(void*), void* app) {
  std::string data = (data_dir / "webview").string();
  const char* cache_home = g_get_user_cache_dir();
  // For example, the identifier "demo" gives <user cache>/demo/webview.
  std::string cache = (std::filesystem::path(cache_home) / config.identity.identifier / "webview").string();
  base::GObjectPtr<WebKitWebsiteDataManager> manager(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                                               "base-cache-directory", cache.c_str(), nullptr)));
  base::GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
  // A moderate memory cache: the pictures of a chat (avatars, badges, emotes) repeat from row to row, and
  // without one every new row would fetch and decode its pictures again.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

  const std::string& scheme = config.page.scheme;
  webkit_web_context_register_uri_scheme(
      context.get(), scheme.c_str(), answer_scheme_request,
      new SchemeFiles{config.assets, own_origin(scheme) + "/", config.content_security_policy},
      [](gpointer p) { delete static_cast<SchemeFiles*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  if (config.test) {
    trust_fake_certificate(context.get(), *config.test);
    if (config.test->automation) {
      webkit_web_context_set_automation_allowed(context.get(), TRUE);
      // Lives as long as the context, which lives as long as the application.
      auto* target = new AutomationTarget{automation_view, app};
      // The destroy notify deletes the target when the handler is disconnected.
      g_signal_connect_data(
          context.get(), "automation-started", G_CALLBACK(on_automation_started), target,
          [](gpointer p, GClosure*) { delete static_cast<AutomationTarget*>(p); }, GConnectFlags{});
    }
  }
  return context;
}

}  // namespace appshell
