#include "app_context/app_context.hpp"

#include "app_config.hpp"
#include "app_context/built_in_config.hpp"
#include "app_icon.hpp"
#include "embedded_web_ui.hpp"

#include <algorithm>
#include <string_view>

namespace sablo {

namespace {

std::expected<nlohmann::json, std::string> parse_built_in(std::string_view text, std::string_view file) {
  auto document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::unexpected("the built-in " + std::string(file) + " is not JSON");
  return document;
}

// The test configuration may move an address, never add a service.
std::expected<nlohmann::json, std::string> service_addresses(const std::optional<TestConfiguration>& test) {
  auto services = parse_built_in(built_in_services_json(), "services.json");
  if (!services || !test) return services;
  for (const auto& [name, address] : test->services.items()) {
    if (!services->contains(name)) return std::unexpected("the test configuration names an unknown service " + name);
    (*services)[name] = address;
  }
  return services;
}

// The updater fetches its manifest only over https, whoever set the address.
std::expected<void, std::string> add_updater_endpoint(nlohmann::json& plugins, const nlohmann::json& services) {
  const auto endpoint = services.value("updater_endpoint", "");
  if (!endpoint.starts_with("https://")) {
    return std::unexpected("the updater endpoint must be an https address: " + endpoint);
  }
  plugins["updater"]["endpoints"] = nlohmann::json::array({endpoint});
  return {};
}

// "host[:port]" of an address with this scheme ("https://"); empty for one with another scheme.
std::string_view authority_of(std::string_view address, std::string_view scheme) {
  if (!address.starts_with(scheme)) return {};
  address.remove_prefix(scheme.size());
  return address.substr(0, address.find('/'));
}

// Kick's web API and 7TV send no CORS headers for our origin; the page reads them with its own fetch, so
// their hosts (any port) are the window's CORS allow list, and only they.
std::vector<std::string> cors_allowlist(const nlohmann::json& services) {
  std::vector<std::string> patterns;
  for (const auto* name : {"kick_api", "seventv_api"}) {
    const std::string address = services.value(name, "");
    const auto authority = authority_of(address, "https://");
    const auto host = authority.substr(0, authority.find(':'));
    if (!host.empty()) patterns.push_back("https://" + std::string(host) + "/*");
  }
  return patterns;
}

// The connections the page opens itself, by service: its sockets (the Moravel socket on the API's host,
// Kick's Pusher, Twitch's EventSub) and the two services that send no CORS headers and so are not read
// through the HTTP plugin (Kick's web API, 7TV). Everything else it reaches goes through that plugin.
struct PageConnection {
  const char* service;
  std::string_view configured;  // the scheme of the configured address
  std::string_view opened;      // the scheme the page opens it with
};
constexpr PageConnection kPageConnections[] = {
    {"moravel_api", "https://", "wss://"},   {"kick_pusher", "wss://", "wss://"},
    {"twitch_eventsub", "wss://", "wss://"}, {"kick_api", "https://", "https://"},
    {"seventv_api", "https://", "https://"},
};

// connect-src grants the page's own origin and those connections only, from the effective addresses, so a
// test configuration's fakes are among them; an address of another scheme grants nothing.
appshell::ContentSecurityPolicy with_service_connections(appshell::ContentSecurityPolicy policy,
                                                         const nlohmann::json& services) {
  std::vector<std::string> origins;
  for (const auto& [service, configured, opened] : kPageConnections) {
    const std::string address = services.value(service, "");
    const auto authority = authority_of(address, configured);
    if (authority.empty()) continue;
    std::string origin = std::string(opened) + std::string(authority);
    if (std::ranges::find(origins, origin) == origins.end()) origins.push_back(std::move(origin));
  }
  for (auto& [name, sources] : policy.directives) {
    if (name == "connect-src") sources.insert(sources.end(), origins.begin(), origins.end());
  }
  return policy;
}

}  // namespace

std::string AppContext::service(std::string_view name) const {
  const auto found = config.services.find(name);
  return found != config.services.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::expected<AppContext, std::string> build_app_context(const std::optional<TestConfiguration>& test) {
  const auto app_document = parse_built_in(built_in_app_json(), "app.json");
  if (!app_document) return std::unexpected(app_document.error());
  auto app = parse_app_config(*app_document);
  if (!app) return std::unexpected("failed to read the built-in configuration: " + app.error());
  auto services = service_addresses(test);
  if (!services) return std::unexpected(services.error());
  if (auto endpoint = add_updater_endpoint(app->plugins, *services); !endpoint) {
    return std::unexpected(endpoint.error());
  }
  const auto capability_document = parse_built_in(built_in_capability_json(), "capability");
  if (!capability_document) return std::unexpected(capability_document.error());
  auto capability = appshell::Capability::from_json(*capability_document);
  if (!capability) return std::unexpected(capability.error());

  auto icon = app_icon(app->identity.identifier);
  if (!icon) return std::unexpected(icon.error());
  auto tray_icon = default_icon(*icon);
  if (!tray_icon) return std::unexpected(tray_icon.error());

  AppContext context;
  context.config.identity = std::move(app->identity);
  context.config.page = std::move(app->page);
  context.config.windows = std::move(app->windows);
  for (auto& window : context.config.windows) window.cors_allowlist = cors_allowlist(*services);
  context.config.plugins = std::move(app->plugins);
  context.config.content_security_policy = with_service_connections(std::move(app->content_security_policy), *services);
  context.config.services = std::move(*services);
  context.config.capability = std::move(*capability);
  context.config.assets = &embedded_web_ui();
  context.config.default_icon = std::move(*tray_icon);
  context.config.icon = std::move(*icon);
  if (test) context.config.test = test->settings;
  return context;
}

std::expected<AppContext, std::string> create_app_context() {
  const auto test = test_configuration_from_environment();
  if (!test) return std::unexpected(test.error());
  return build_app_context(*test);
}

}  // namespace sablo
