/*
 * Builds the page's bridge script by filling the placeholders of `kBridgeScript` with JSON for the
 * page names, the services and a fresh key. It then registers the script with the content manager,
 * to run at document start in top frames whose address lies under the application's own origin.
 */
#include "bridge_script.hpp"

#include "bridge_source.hpp"
#include "own_origin.hpp"

#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string_view>

namespace appshell {

namespace {

void fill(std::string& source, std::string_view placeholder, const std::string& value) {
  // Only the first occurrence of each placeholder is replaced.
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
  // With flags 0, `getrandom` waits until the system's random source is ready; an error or a short
  // read ends the process rather than yielding a key of fewer random bytes.
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) std::abort();
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  // Each byte becomes two lowercase hex digits, high half first, so the key has 32 characters.
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

}  // namespace

std::string add_bridge_script(WebKitUserContentManager* manager, const PageNames& names,
                              const nlohmann::json& services) {
  std::string key = random_key();
  std::string source = bridge_source(names, services, key);
  std::string own_pages = own_origin(names.scheme) + "/*";
  // The allow list ends with a null pointer, as WebKit reads it.
  const char* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference, so this one is released at once.
  webkit_user_script_unref(script);
  return key;
}

}  // namespace appshell
