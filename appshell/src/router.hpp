#pragma once
// Where a page's call goes: "plugin:<plugin>|<command>" names pass the window's capability and reach the
// plugin; other names reach the application's invoke handler. Only our own pages may call anything.

#include "appshell/app.hpp"
#include "appshell/builder.hpp"
#include "appshell/capability.hpp"

#include <vector>

namespace appshell {

struct Routes {
  const Capability& capability;
  const std::vector<Plugin>& plugins;
  const InvokeHandler& invoke_handler;
};

void route_call(App& app, const Routes& routes, Invoke& invoke, const CallOrigin& origin);

}  // namespace appshell
