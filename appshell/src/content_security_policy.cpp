/*
 * Builds a Content-Security-Policy header value from a policy's directives and, for script-src,
 * adds a sha256 hash source for each inline script in the page. inline_scripts scans the HTML
 * case-insensitively for script start tags. It uses read_attributes to step over the attributes
 * and find where each tag ends, then takes the text up to the next closing tag, skipping any
 * script that has a src attribute. policy_header joins directives with "; " and sources with
 * spaces, and hashes each inline script body with sha256_source.
 */
#include "appshell/content_security_policy.hpp"

#include "base/ascii.hpp"
#include "base/base64.hpp"

#include <openssl/evp.h>

#include <array>

namespace appshell {

namespace {

// Tries every offset from "from" onward and stops once "what" would run past the text, giving npos
// when nothing matches.
std::size_t find_ignoring_case(std::string_view text, std::string_view what, std::size_t from) {
  for (std::size_t at = from; at + what.size() <= text.size(); ++at) {
    if (base::starts_with_ignoring_ascii_case(text.substr(at), what)) return at;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The attributes of a start tag, from after its name to its ">" (quoted values may hold ">"); gives
// whether one is named src, and where the tag ends.
struct StartTag {
  bool has_src = false;
  std::size_t end = std::string_view::npos;  // just after ">"
};

// "at" points just after the tag name. Each pass skips spaces and slashes, reads one attribute
// name, then an optional "=" and value. A quoted value jumps to its matching quote, so a ">"
// inside it does not end the tag. An unclosed quote runs to the end of the text and leaves end at
// npos.
StartTag read_attributes(std::string_view html, std::size_t at) {
  StartTag tag;
  while (at < html.size()) {
    while (at < html.size() && (is_space(html[at]) || html[at] == '/')) ++at;
    if (at >= html.size()) break;
    if (html[at] == '>') {
      tag.end = at + 1;
      break;
    }
    const std::size_t name_start = at;
    while (at < html.size() && !is_space(html[at]) && html[at] != '=' && html[at] != '>' && html[at] != '/') ++at;
    // Names compare case-insensitively, so SRC or Src also marks the script as external.
    if (base::equals_ignoring_ascii_case(html.substr(name_start, at - name_start), "src")) tag.has_src = true;
    while (at < html.size() && is_space(html[at])) ++at;
    // A name with no "=" is a bare attribute; the loop moves on to the next one.
    if (at >= html.size() || html[at] != '=') continue;
    ++at;
    while (at < html.size() && is_space(html[at])) ++at;
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
      const auto close = html.find(html[at], at + 1);
      at = close == std::string_view::npos ? html.size() : close + 1;
    } else {
      while (at < html.size() && !is_space(html[at]) && html[at] != '>') ++at;
    }
  }
  return tag;
}

// Hashes the exact bytes between the tags, whitespace included, and wraps the base64 digest in
// single quotes with the sha256- prefix.
std::string sha256_source(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return "'sha256-" + base::base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), size)) + "'";
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while ((at = find_ignoring_case(html, "<script", at)) != std::string_view::npos) {
    // 7 is the length of "<script".
    at += 7;
    // The character after "<script" must end the tag name; in "<scripts>" it is "s", so this is
    // another tag and the search resumes past it.
    if (at < html.size() && !is_space(html[at]) && html[at] != '>' && html[at] != '/') continue;  // <scripts>
    const auto tag = read_attributes(html, at);
    // A start tag with no ">" before the end of the document ends the scan.
    if (tag.end == std::string_view::npos) break;
    const auto close = find_ignoring_case(html, "</script", tag.end);
    // Without a closing tag, the script runs to the end of the document.
    const auto text = html.substr(tag.end, close == std::string_view::npos ? std::string_view::npos : close - tag.end);
    if (!tag.has_src) scripts.push_back(text);
    if (close == std::string_view::npos) break;
    // Resumes at the closing tag; "</script" cannot match "<script", so the next search moves past
    // it.
    at = close;
  }
  return scripts;
}

std::string policy_header(const ContentSecurityPolicy& policy, std::string_view html) {
  std::string header;
  for (const auto& [name, sources] : policy.directives) {
    if (!header.empty()) header += "; ";
    header += name;
    for (const auto& source : sources) header += " " + source;
    // Hashes are added after the directive's own sources and only to a directive named exactly
    // script-src; with no such directive, no hashes appear.
    if (name == "script-src") {
      for (const auto script : inline_scripts(html)) header += " " + sha256_source(script);
    }
  }
  return header;
}

}  // namespace appshell
