// The query's objects hold plain values, the same on every system.
#include "platform/com.h"

#include <utility>

namespace platform::com {

ClassObject::ClassObject(std::map<std::wstring, std::optional<std::wstring>> properties)
    : properties_(std::move(properties)) {}

// An unknown name gives kNotFound and leaves value as it was. A known name copies its stored
// optional, so a null property empties value.
HResult ClassObject::Get(const std::wstring& name, std::optional<std::wstring>& value) const {
  const auto found = properties_.find(name);
  if (found == properties_.end()) return kNotFound;
  value = found->second;
  return kOk;
}

ObjectEnumerator::ObjectEnumerator(std::unique_ptr<ClassObject> only) : next_(std::move(only)) {}

// The walk holds at most one object: the first call moves it out, and every call after that
// answers false. One built with null answers false from the start.
bool ObjectEnumerator::Next(std::unique_ptr<ClassObject>& object) {
  if (!next_) return false;
  object = std::move(next_);
  return true;
}

Services::Services(std::optional<std::wstring> caption) : caption_(std::move(caption)) {}

}  // namespace platform::com
