#pragma once
// Owning wrappers for the C handles of the MPRIS back-end. The library links nothing of the program's own,
// so it keeps these few beside the code that uses them.

#include <curl/curl.h>
#include <gio/gio.h>

#include <memory>

namespace cantabel::mpris {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const noexcept {
    if (p) Release(p);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

inline void UnrefObject(gpointer object) { g_object_unref(object); }
inline void FreeMemory(gpointer memory) { g_free(memory); }

using ConnectionPtr = Owned<GDBusConnection, UnrefObject>;
using VariantPtr = Owned<GVariant, g_variant_unref>;
using ErrorPtr = Owned<GError, g_error_free>;
using CharPtr = Owned<gchar, FreeMemory>;
using BytesPtr = Owned<guchar, FreeMemory>;
using MainContextPtr = Owned<GMainContext, g_main_context_unref>;
using MainLoopPtr = Owned<GMainLoop, g_main_loop_unref>;
using CurlEasy = Owned<CURL, curl_easy_cleanup>;

}  // namespace cantabel::mpris
