#pragma once
// Gives a process a session bus of its own: the first call starts the process again under
// dbus-run-session and does not return; in the restarted process it returns at once.

namespace cantabel::testing {

void RunOnPrivateBus(int argc, char** argv);

}  // namespace cantabel::testing
