// One object of a fake desktop service: on a bus of the caller's choosing, under a well-known name, on a
// connection and main-loop thread of its own. Each method call is handed to a callback on that thread and
// answered with no value, in the order the calls came.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using GVariant = struct _GVariant;

namespace sablo::test {

class BusObject {
 public:
  using OnCall = std::function<void(const std::string& method, GVariant* parameters)>;

  // `introspection` is the D-Bus XML of the one interface served at `path`. Throws when the bus cannot be
  // reached or the name is taken.
  BusObject(const std::string& bus_address, const std::string& name, const std::string& path,
            const std::string& introspection, OnCall on_call);
  ~BusObject();
  BusObject(const BusObject&) = delete;
  BusObject& operator=(const BusObject&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The strings of a call's argument `index`, a list of strings ("as").
[[nodiscard]] std::vector<std::string> string_list(GVariant* parameters, std::size_t index);

}  // namespace sablo::test
