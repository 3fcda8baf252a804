/*
 * Recognises links in the configured URL schemes, both in the arguments that started this process
 * and in those handed over later. It keeps the latest as the current link and tells the page of
 * each new one. Schemes come from the plugin's config under desktop.schemes. Registering them
 * installs the icon, writes a desktop entry that takes a URL, and makes that entry the default
 * handler for each scheme in mimeapps.list. The plugin's setup creates the state that
 * handle_deep_link_args and get_current read, so setup must run before either is used.
 */
#include "appshell/plugins/deep_link.hpp"

#include "appshell/app.hpp"
#include "appshell/atomic_file.hpp"
#include "appshell/desktop_entry.hpp"
#include "appshell/icon_theme.hpp"
#include "appshell/launch_args.hpp"
#include "appshell/paths.hpp"
#include "base/ascii.hpp"
#include "base/handles.hpp"

#include <algorithm>

namespace appshell {

namespace {

// The latest recognised link; empty until one arrives.
struct DeepLinkState {
  std::optional<std::string> current;
};

struct ParsedUrl {
  std::string scheme;
  std::string text;
};

std::optional<ParsedUrl> parse_url(const std::string& text) {
  base::CurlUrl url(curl_url());
  // CURLU_NON_SUPPORT_SCHEME lets libcurl accept schemes it cannot fetch, which custom link
  // schemes are; text it cannot parse as a URL yields nothing.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* raw = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return std::nullopt;
  base::CurlString scheme(raw);
  if (curl_url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return std::nullopt;
  base::CurlString normalised(raw);
  // The scheme is lowered so that comparisons with configured schemes ignore case; the text
  // returned is libcurl's rendering of the whole URL, not the input as given.
  return ParsedUrl{base::ascii_lower(scheme.get()), normalised.get()};
}

std::string desktop_id(const Config& config) { return config.identity.identifier + ".desktop"; }

std::expected<void, std::string> make_default(const std::filesystem::path& mimeapps, const std::string& mime_type,
                                              const std::string& id) {
  // A missing mimeapps.list starts from empty text, so the first registration creates it.
  std::string text;
  if (std::filesystem::exists(mimeapps)) {
    auto read = read_file(mimeapps);
    if (!read) return std::unexpected(read.error());
    text = std::move(*read);
  }
  return write_file_atomically(mimeapps, with_default_application(text, mime_type, id));
}

}  // namespace

std::vector<std::string> deep_link_schemes(const Config& config) {
  std::vector<std::string> schemes;
  const auto* settings = config.plugins.contains("deep-link") ? &config.plugins["deep-link"] : nullptr;
  // A missing plugin entry, desktop object or schemes list gives no schemes; each level is checked
  // before it is indexed.
  if (!settings || !settings->contains("desktop") || !(*settings)["desktop"].contains("schemes")) return schemes;
  for (const auto& scheme : (*settings)["desktop"]["schemes"])
    if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
  return schemes;
}

std::optional<std::string> deep_link_of(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = parse_url(args[1]);
  if (!url) return std::nullopt;
  bool configured =
      std::ranges::any_of(schemes, [&](const std::string& s) { return base::ascii_lower(s) == url->scheme; });
  return configured ? std::optional(url->text) : std::nullopt;
}

void handle_deep_link_args(App& app, const std::vector<std::string>& args) {
  auto url = deep_link_of(args, deep_link_schemes(app.config()));
  if (!url) return;
  app.state<DeepLinkState>().current = *url;
  // The event carries the link as a one-element array, the same shape get_current answers with.
  app.emit(kNewUrlEvent, nlohmann::json::array({*url}));
}

std::expected<void, std::string> register_deep_link_schemes(const Config& config,
                                                            const std::filesystem::path& program) {
  auto schemes = deep_link_schemes(config);
  if (schemes.empty()) return {};
  auto data = data_home();
  auto settings = config_home();
  if (!data) return std::unexpected(data.error());
  if (!settings) return std::unexpected(settings.error());

  // The entry names the icon, so the icon goes first.
  if (auto installed = install_icon(config.icon, *data); !installed) return installed;
  // "%u" is the desktop entry field code for a single URL, so the link arrives as the one argument
  // deep_link_of expects.
  DesktopEntry entry{config.identity.product_name, program.string(), "%u", {}, config.icon.name};
  for (const auto& scheme : schemes) entry.mime_types.push_back("x-scheme-handler/" + scheme);
  std::string id = desktop_id(config);
  if (auto written = write_file_atomically(*data / "applications" / id, desktop_entry_text(entry)); !written)
    return written;
  // Each scheme's MIME type is made the default in turn; a failure stops there and leaves earlier
  // writes in place.
  for (const auto& type : entry.mime_types)
    if (auto made = make_default(*settings / "mimeapps.list", type, id); !made) return made;
  return {};
}

std::expected<void, std::string> register_deep_link_schemes(App& app) {
  auto program = executable_path();
  if (!program) return std::unexpected(program.error());
  return register_deep_link_schemes(app.config(), *program);
}

Plugin make_deep_link_plugin() {
  Plugin plugin{.name = "deep-link"};
  plugin.setup = [](App& app) -> std::expected<void, std::string> {
    // A link that started this very process (nothing was running) is the current one too.
    auto& state = app.manage<DeepLinkState>();
    state.current = deep_link_of(launch_args(), deep_link_schemes(app.config()));
    return {};
  };
  plugin.commands["get_current"] = [](App& app, Invoke& invoke, const auto&) {
    const auto& current = app.state<DeepLinkState>().current;
    invoke.responder.resolve(current ? nlohmann::json::array({*current}) : nlohmann::json());
  };
  return plugin;
}

}  // namespace appshell
