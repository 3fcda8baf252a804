#pragma once
// The web view's context: a persistent profile in the application data folder, the configured scheme that
// serves the embedded files, automation for WebDriver when a test asks for it.

#include "appshell/config.hpp"
#include "base/handles.hpp"

#include <filesystem>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace appshell {

[[nodiscard]] base::GObjectPtr<WebKitWebContext> make_web_context(const Config& config,
                                                                  const std::filesystem::path& data_dir,
                                                                  WebKitWebView* (*automation_view)(void*), void* app);

}  // namespace appshell
