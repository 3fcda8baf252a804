#include "base/base64.hpp"

#include "base/handles.hpp"

namespace base {

std::string base64_encode(std::string_view bytes) {
  GCharPtr text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return text.get();
}

std::string base64_decode(std::string_view text) {
  const std::string terminated(text);
  gsize size = 0;
  Owned<guchar, g_free> bytes(g_base64_decode(terminated.c_str(), &size));
  return std::string(reinterpret_cast<const char*>(bytes.get()), size);
}

}  // namespace base
