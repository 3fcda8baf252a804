#pragma once
// What the shell needs to build the application: identity, windows, plugin settings, the capability,
// the embedded files and the icon. The program builds it from its compiled-in configuration.

#include "appshell/assets.hpp"
#include "appshell/capability.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace appshell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // the first page, relative to the application's own origin
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height;
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool visible = true;
  bool center = false;
  bool focus = true;
  // URL patterns ("https://host/*") whose resources the page may read across origins without CORS headers.
  std::vector<std::string> cors_allowlist;
};

// The names by which the application's page and the shell find each other: the custom scheme that serves
// the page (its origin is "<scheme>://localhost"), the script-message handler the page posts to, and the
// two page globals, the bridge object and the function native code delivers payloads through.
struct PageNames {
  std::string scheme;
  std::string message_handler;
  std::string bridge_global;
  std::string deliver_global;
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, red, green, blue, alpha, unpremultiplied
};

// The Content-Security-Policy of the application's own HTML documents: each directive's name and sources,
// in order; no policy while empty. The shell adds the digests of a document's inline scripts to its
// "script-src".
struct ContentSecurityPolicy {
  std::vector<std::pair<std::string, std::vector<std::string>>> directives;
};

// The application's icon as the desktop shows it: square PNG images of the sizes desktops ask for and the
// scalable drawing, under `name` in the user's icon theme (the desktop entries name it there).
struct IconImage {
  int size = 0;
  std::vector<std::uint8_t> png;
};

struct AppIcon {
  std::string name;
  std::vector<IconImage> images;
  std::string svg;  // empty for none
};

// Set only by a test harness through the environment; it moves service addresses and adds a trusted CA,
// never anything that protects the user.
struct TestSettings {
  std::filesystem::path ca_file;        // added to the trusted authorities of the program's own HTTP client
  std::filesystem::path cert_file;      // the fakes' server certificate, which the web view accepts...
  std::vector<std::string> fake_hosts;  // ...for these hosts only
  bool automation = false;
  // The page's developer extras on, so that WebKit's remote inspector (WEBKIT_INSPECTOR_HTTP_SERVER) can
  // attach to it: benchmarks read the engine's timeline through it.
  bool inspectable = false;
};

struct Config {
  Identity identity;
  std::vector<WindowConfig> windows;
  PageNames page;
  nlohmann::json plugins = nlohmann::json::object();   // settings per plugin name
  nlohmann::json services = nlohmann::json::object();  // outside services' base addresses, for the page
  Capability capability;
  const AssetTable* assets = nullptr;
  ContentSecurityPolicy content_security_policy;
  RgbaImage default_icon;  // what the tray shows
  AppIcon icon;            // the window's icons and the icon theme's
  std::optional<TestSettings> test;
};

}  // namespace appshell
