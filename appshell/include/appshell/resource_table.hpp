#pragma once
// The objects the page holds by number.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace appshell {

// Objects that the page holds by number (a store, a pending request) until it closes them. Each number
// remembers the type it was added with, so a number of another kind finds nothing.
class ResourceTable {
 public:
  using Id = std::uint32_t;
  template <typename T>
  Id add(std::shared_ptr<T> resource) {
    return add_typed(std::type_index(typeid(T)), std::move(resource));
  }
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> get(Id id) const {
    return std::static_pointer_cast<T>(find(id, std::type_index(typeid(T))));
  }
  // False when the number names nothing.
  bool close(Id id);

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> resource;
  };
  Id add_typed(std::type_index type, std::shared_ptr<void> resource);
  [[nodiscard]] std::shared_ptr<void> find(Id id, std::type_index type) const;
  mutable std::mutex mutex_;
  std::map<Id, Entry> resources_;
  Id next_ = 1;
};

}  // namespace appshell
