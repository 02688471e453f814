/*
 * Maps ids to live objects under one mutex; the table holds raw pointers, so objects must
 * unregister before they die.
 */
#include <aspl/Dispatcher.hpp>
#include <aspl/Object.hpp>

namespace aspl {

AudioObjectID Dispatcher::RegisterObject(Object& object, bool is_plugin) {
  std::lock_guard lock(mutex_);
  const AudioObjectID id = is_plugin ? AudioObjectID{kAudioObjectPlugInObject} : next_id_++;
  objects_[id] = &object;
  return id;
}

void Dispatcher::UnregisterObject(AudioObjectID id) {
  std::lock_guard lock(mutex_);
  objects_.erase(id);
}

std::shared_ptr<Object> Dispatcher::FindObject(AudioObjectID id) const {
  std::lock_guard lock(mutex_);
  auto found = objects_.find(id);
  if (found == objects_.end()) return nullptr;
  // Null while no shared_ptr owns the object, as during construction or destruction.
  return found->second->weak_from_this().lock();
}

}  // namespace aspl
