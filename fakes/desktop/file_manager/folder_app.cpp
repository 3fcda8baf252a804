/*
 * Serves org.freedesktop.Application under kName at /org/sablo/TestFolders through a BusObject
 * held in Impl. Its handler appends each Open call's URI list to the owner's opened_ under mutex_.
 * opened() copies that list under the same lock, so it can be read while calls arrive.
 */
#include "folder_app.hpp"

#include "bus_object.hpp"

namespace sablo::test {

namespace {

constexpr char kInterface[] = R"(<node><interface name="org.freedesktop.Application">
  <method name="Activate"><arg type="a{sv}" direction="in"/></method>
  <method name="Open"><arg type="as" direction="in"/><arg type="a{sv}" direction="in"/></method>
  <method name="ActivateAction">
    <arg type="s" direction="in"/><arg type="av" direction="in"/><arg type="a{sv}" direction="in"/>
  </method>
</interface></node>)";

}  // namespace

struct FakeFolderApp::Impl {
  explicit Impl(const std::string& bus_address, FakeFolderApp& app)
      : object(bus_address, kName, "/org/sablo/TestFolders", kInterface,
               [&app](const std::string& method, GVariant* parameters) {
                 // Activate and ActivateAction are answered but not recorded.
                 if (method != "Open") return;
                 std::lock_guard lock(app.mutex_);
                 app.opened_.push_back(string_list(parameters, 0));
               }) {}

  BusObject object;
};

// Impl captures *this by reference. mutex_ and opened_ are declared before impl_, so they exist
// before the handler can run and are destroyed after it.
FakeFolderApp::FakeFolderApp(const std::string& bus_address) : impl_(std::make_unique<Impl>(bus_address, *this)) {}

FakeFolderApp::~FakeFolderApp() = default;

// Returns a copy, so the caller's list stays fixed as further Open calls come in.
std::vector<std::vector<std::string>> FakeFolderApp::opened() {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace sablo::test
