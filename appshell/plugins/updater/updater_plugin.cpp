/*
 * Runs the page's update flow. check asks the configured endpoints for a manifest and, when it
 * offers a newer version, stores a PendingUpdate in the resource table and answers with its id and
 * details. download and download_and_install fetch that release's package on a spawned task,
 * report progress on the page's channel, verify the minisign signature and signed comment, and
 * keep the verified bytes in the PendingUpdate. install unpacks those bytes into the resource
 * folder. The HTTP client is made once at setup and shared by every task, and each PendingUpdate's
 * mutex guards its verified package between tasks.
 */
#include "appshell/plugins/updater.hpp"

#include "../arguments.hpp"
#include "../plugin_http_client.hpp"
#include "minisign.hpp"
#include "package.hpp"
#include "release.hpp"
#include "semver.hpp"
#include "signed_release.hpp"

#include "base/ascii.hpp"
#include "base/http_status.hpp"
#include "base/net/http_client.hpp"

#include <mutex>

namespace appshell {

namespace {

using Json = nlohmann::json;
using Result = std::expected<Json, std::string>;

// What a manifest and a package may decode to, counted as they arrive.
constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;
// 512 MiB for a package; the manifest limit above is 1 MiB.
constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{512} << 20;

struct UpdaterClient {
  base::net::Client client;
};

// A release found by check, until the page closes it.
struct PendingUpdate {
  Release release;
  // The headers the page gave to check, sent again with the package download.
  base::net::HeaderList headers;
  std::mutex mutex;
  std::optional<std::string> verified_package;  // set by download
};

bool is_https(std::string_view url) { return url.size() > 8 && base::starts_with_ignoring_ascii_case(url, "https://"); }

std::string http_failure(std::string_view what, long status) {
  return std::string(what) + ": HTTP " + base::status_text(status);
}

// Asks one endpoint; a release only when it is newer than the running version.
std::expected<std::optional<Release>, std::string> ask_endpoint(const base::net::Client& client,
                                                                const std::string& endpoint,
                                                                const base::net::HeaderList& headers,
                                                                const SemVer& current) {
  if (!is_https(endpoint)) return std::unexpected("the update endpoint must use https: " + endpoint);
  base::net::Request request;
  request.url = endpoint;
  request.headers = headers;
  request.headers.emplace_back("Accept", "application/json");
  request.max_body_bytes = kMaxManifestBytes;
  request.time_limit = kPageRequestTimeLimit;
  // Redirects are followed only to https addresses; any other stops the request with this text.
  request.check_redirect = [](const std::string& target) -> std::optional<std::string> {
    if (is_https(target)) return std::nullopt;
    return "the update endpoint must use https: " + target;
  };
  auto response = client.send(request);
  if (!response) return std::unexpected(response.error().text);
  // A 204 means the endpoint has no update, which is an answer rather than a failure.
  if (response->status == 204) return std::nullopt;
  if (response->status < 200 || response->status > 299)
    return std::unexpected(http_failure("update check failed", response->status));
  auto release = parse_manifest(response->body);
  if (!release) return std::unexpected(release.error());
  auto offered = SemVer::parse(release->version);
  if (!offered) return std::unexpected(offered.error());
  // An offer that is not strictly newer counts as no update. The package address is checked only
  // for an offer that would be used.
  if (!(*offered > current)) return std::nullopt;
  if (!is_https(release->url)) return std::unexpected("the update package address must use https: " + release->url);
  return std::move(*release);
}

Result check(App& app, const base::net::Client& client, const Json& settings, const Json& args) {
  // Headers are parsed before anything else, so bad headers fail even when no endpoint is
  // configured.
  auto headers = header_pairs_arg(args.value("headers", Json()));
  if (!headers) return std::unexpected(headers.error());
  const std::string& version = app.config().identity.version;
  auto current = SemVer::parse(version);
  if (!current) return std::unexpected(current.error());
  auto endpoints = settings.value("endpoints", Json::array());
  if (!endpoints.is_array() || endpoints.empty()) return std::unexpected("no update endpoint is configured");
  std::string last_error;
  // Endpoints are tried in order. A failing one moves the search on to the next, but the first one
  // that answers, with or without an update, ends the search. Non-string entries are skipped, and
  // if none is a string the error says that no endpoint is configured.
  for (const auto& endpoint : endpoints) {
    if (!endpoint.is_string()) continue;
    auto found = ask_endpoint(client, endpoint.get<std::string>(), *headers, *current);
    if (!found) {
      last_error = found.error();
      continue;
    }
    if (!*found) return nullptr;
    Json answer = {{"currentVersion", version},
                   {"version", (*found)->version},
                   {"date", (*found)->date},
                   {"body", (*found)->notes},
                   {"rawJson", (*found)->raw}};
    auto pending = std::make_shared<PendingUpdate>();
    pending->release = std::move(**found);
    pending->headers = std::move(*headers);
    // The page holds the PendingUpdate through this id; download and install look it up by that
    // id.
    answer["rid"] = app.resources().add(pending);
    return answer;
  }
  return std::unexpected(last_error.empty() ? "no update endpoint is configured" : last_error);
}

// What a package must be signed with: the key, and the release word that opens the trusted comment.
struct Signing {
  std::string pubkey;
  std::string release;
};

// Downloads the package, reporting progress to the page's channel, and keeps it once it verifies and its
// signed comment names the release and the offered version for this platform.
std::expected<void, std::string> download(App& app, const base::net::Client& client, const Signing& signing,
                                          PendingUpdate& update, const std::string& channel) {
  // The configured key is parsed before anything is downloaded, so a bad key fails without any
  // network traffic.
  auto key = minisign::parse_public_key(signing.pubkey);
  if (!key) return std::unexpected(key.error());
  std::string package;
  bool accepted = false;
  base::net::Request request;
  request.url = update.release.url;
  request.headers = update.headers;
  request.headers.emplace_back("Accept", "application/octet-stream");
  request.max_body_bytes = kMaxPackageBytes;
  request.check_redirect = [](const std::string& target) -> std::optional<std::string> {
    if (is_https(target)) return std::nullopt;
    return "the update package address must use https: " + target;
  };
  request.on_head = [&](const base::net::ResponseHead& head) {
    // Only a 2xx response counts. The body of any other response is dropped, and after the request
    // its status becomes the error.
    accepted = head.status >= 200 && head.status <= 299;
    if (!accepted) return;
    Json length = nullptr;
    for (const auto& [name, value] : head.headers) {
      if (base::equals_ignoring_ascii_case(name, "content-length")) {
        try {
          // A missing or unreadable Content-Length is sent as null.
          length = std::stoull(value);
        } catch (const std::exception&) {
        }
      }
    }
    app.send_to_channel(channel, {{"event", "Started"}, {"data", {{"contentLength", length}}}});
  };
  request.on_body = [&](std::string_view piece) {
    if (!accepted) return;
    // The whole package is kept in memory, because the signature covers all of it.
    base::net::append_body(package, piece, kMaxPackageBytes);
    app.send_to_channel(channel, {{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
  };
  auto response = client.send(request);
  if (!response) return std::unexpected(response.error().text);
  if (!accepted) return std::unexpected(http_failure("update download failed", response->status));
  // Finished means only that the bytes arrived; verification follows and can still fail.
  app.send_to_channel(channel, {{"event", "Finished"}});
  auto trusted = minisign::verify(*key, package, update.release.signature);
  if (!trusted) return std::unexpected(trusted.error());
  if (auto vouched =
          check_signed_release(*trusted, signing.release, update.release.version, app.config().identity.version);
      !vouched)
    return std::unexpected(vouched.error());
  // The package is stored only after both the signature and the signed comment pass, so install
  // never sees bytes that have not been verified.
  std::lock_guard lock(update.mutex);
  update.verified_package = std::move(package);
  return {};
}

std::expected<void, std::string> install(App& app, PendingUpdate& update) {
  auto folder = app.resource_dir();
  if (!folder) return std::unexpected(folder.error());
  // The lock is held for the whole unpacking, so a download that finishes meanwhile cannot swap
  // the bytes underneath it.
  std::lock_guard lock(update.mutex);
  if (!update.verified_package) return std::unexpected("the update has not been downloaded");
  return update_package::install(*update.verified_package, *folder);
}

void settle_void(const Responder& responder, const std::expected<void, std::string>& done) {
  done ? responder.resolve(nullptr) : responder.reject(done.error());
}

enum class Steps { Download, DownloadAndInstall };

Command download_command(Steps steps) {
  return [steps](App& app, Invoke& invoke, const auto&) {
    auto update = resource_arg<PendingUpdate>(app, invoke.args);
    if (!update) return invoke.responder.reject(update.error());
    auto channel = invoke.args.value("onEvent", Json());
    if (!channel.is_string()) return invoke.responder.reject("missing or invalid argument `onEvent`");
    // The settings and signing data are read here, on the calling thread, and copied into the
    // task.
    const Json settings = app.config().plugins.value("updater", Json::object());
    Signing signing{settings.value("pubkey", std::string()), settings.value("release", std::string())};
    // Plugin state is read on the main thread; the client itself may be used from any thread.
    const auto* client = &app.state<UpdaterClient>().client;
    app.spawn([&app, client, steps, signing = std::move(signing), update = *update,
               channel = channel.get<std::string>(), responder = invoke.responder] {
      auto done = download(app, *client, signing, *update, channel);
      // Install runs only after a successful download, and on the same PendingUpdate.
      if (done && steps == Steps::DownloadAndInstall) done = install(app, *update);
      settle_void(responder, done);
    });
  };
}

}  // namespace

Plugin make_updater_plugin() {
  Plugin plugin{.name = "updater",
                .setup = [](App& app) -> std::expected<void, std::string> {
                  auto client = make_plugin_http_client(app);
                  if (!client) return std::unexpected(client.error());
                  // If the client cannot be made, the plugin's setup fails.
                  app.manage<UpdaterClient>(UpdaterClient{std::move(*client)});
                  return {};
                },
                .on_event = nullptr,
                .commands = {}};
  auto& c = plugin.commands;
  c["check"] = [](App& app, Invoke& invoke, const auto&) {
    Json settings = app.config().plugins.value("updater", Json::object());
    const auto* client = &app.state<UpdaterClient>().client;
    // The settings and arguments are copied into the task, which does the network work away from
    // the calling thread.
    app.spawn([&app, client, settings = std::move(settings), args = invoke.args, responder = invoke.responder] {
      settle(responder, check(app, *client, settings, args));
    });
  };
  c["download"] = download_command(Steps::Download);
  c["download_and_install"] = download_command(Steps::DownloadAndInstall);
  c["install"] = [](App& app, Invoke& invoke, const auto&) {
    auto update = resource_arg<PendingUpdate>(app, invoke.args);
    if (!update) return invoke.responder.reject(update.error());
    // Install can also run on its own. It works on a PendingUpdate that an earlier download
    // verified, and rejects otherwise.
    app.spawn(
        [&app, update = *update, responder = invoke.responder] { settle_void(responder, install(app, *update)); });
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
