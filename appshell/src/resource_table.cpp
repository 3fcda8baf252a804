#include "appshell/app.hpp"

namespace appshell {

ResourceTable::Id ResourceTable::add(std::shared_ptr<void> resource) {
  std::lock_guard lock(mutex_);
  Id id = next_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

bool ResourceTable::close(Id id) {
  std::lock_guard lock(mutex_);
  return resources_.erase(id) > 0;
}

std::shared_ptr<void> ResourceTable::find(Id id) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

}  // namespace appshell
