#pragma once
// The files of config/ as the build compiled them in, with the build settings filled in.

#include <string_view>

namespace sablo {

[[nodiscard]] std::string_view built_in_app_json();         // config/app.json
[[nodiscard]] std::string_view built_in_services_json();    // config/services.json
[[nodiscard]] std::string_view built_in_capability_json();  // config/capabilities/main.json

}  // namespace sablo
