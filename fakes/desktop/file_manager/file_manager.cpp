/*
 * Serves org.freedesktop.FileManager1 on the given bus through a BusObject held in Impl, which
 * keeps GLib types out of the header. The object lives exactly as long as the FakeFileManager, and
 * each ShowItems call goes straight to the callback.
 */
#include "file_manager.hpp"

#include "bus_object.hpp"

namespace sablo::test {

namespace {

constexpr char kInterface[] = R"(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";

}  // namespace

struct FakeFileManager::Impl {
  explicit Impl(const std::string& bus_address, OnShowItems on_show_items)
      : object(bus_address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kInterface,
               [on_show_items = std::move(on_show_items)](const std::string&, GVariant* parameters) {
                 // The method name is not checked because ShowItems is the only method declared.
                 // Argument 0 is the URI array, and the second string argument is dropped.
                 on_show_items(string_list(parameters, 0));
               }) {}

  BusObject object;
};

FakeFileManager::FakeFileManager(const std::string& bus_address, OnShowItems on_show_items)
    : impl_(std::make_unique<Impl>(bus_address, std::move(on_show_items))) {}

FakeFileManager::~FakeFileManager() = default;

}  // namespace sablo::test
