/*
 * Keeps shared resources under increasing numeric ids, each tagged with its type. One mutex guards
 * the map, so any thread may add, close or look up a resource.
 */
#include "appshell/app.hpp"

namespace appshell {

ResourceTable::Id ResourceTable::add_typed(std::type_index type, std::shared_ptr<void> resource) {
  std::lock_guard lock(mutex_);
  Id id = next_++;
  resources_.emplace(id, Entry{type, std::move(resource)});
  return id;
}

bool ResourceTable::close(Id id) {
  std::lock_guard lock(mutex_);
  return resources_.erase(id) > 0;
}

std::shared_ptr<void> ResourceTable::find(Id id, std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(id);
  // A wrong type gives null, just as a missing id does.
  return it == resources_.end() || it->second.type != type ? nullptr : it->second.resource;
}

}  // namespace appshell
