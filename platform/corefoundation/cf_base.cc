/*
 * Implements the C calls for reference counting, equality and type on top of cf::Object, each
 * accepting null.
 */
#include <CoreFoundation/CFBase.h>

#include <climits>

#include "cf_object.h"

namespace cf {

void Object::Retain() const {
  if (!constant_) references_.fetch_add(1, std::memory_order_relaxed);
}

void Object::Release() const {
  if (constant_) return;
  // fetch_sub returns the old count, so 1 means the last reference. The acquire-release order
  // makes other threads' earlier writes to the object visible before it is deleted.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

CFIndex Object::RetainCount() const {
  return constant_ ? LONG_MAX : references_.load(std::memory_order_relaxed);
}

}  // namespace cf

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef cf) {
  if (cf != nullptr) cf::AsObject(cf)->Retain();
  return cf;
}

void CFRelease(CFTypeRef cf) {
  if (cf != nullptr) cf::AsObject(cf)->Release();
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  return cf == nullptr ? 0 : cf::AsObject(cf)->RetainCount();
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  if (cf1 == nullptr || cf2 == nullptr) return false;
  if (cf1 == cf2) return true;
  const cf::Object* a = cf::AsObject(cf1);
  const cf::Object* b = cf::AsObject(cf2);
  // The type test comes first, because SameContents casts the other object to its own class.
  return a->type() == b->type() && a->SameContents(*b);
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
  return cf == nullptr ? 0 : cf::AsObject(cf)->type();
}

}  // extern "C"
