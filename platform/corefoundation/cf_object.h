// The common part of every object of the CoreFoundation stand-in: its type,
// its reference count and its equality. Objects made constant are never
// freed.
#ifndef KD_PLATFORM_COREFOUNDATION_CF_OBJECT_H_
#define KD_PLATFORM_COREFOUNDATION_CF_OBJECT_H_

#include <CoreFoundation/CFBase.h>

#include <atomic>

namespace cf {

enum : CFTypeID {
  kStringTypeID = 7,
  kUUIDTypeID = 31,
};

class Object {
 public:
  Object(CFTypeID type, bool constant) : type_(type), constant_(constant) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  CFTypeID type() const { return type_; }
  void Retain() const;
  // Frees the object with its last reference.
  void Release() const;
  CFIndex RetainCount() const;
  // Called only with an object of the same type.
  virtual bool SameContents(const Object& other) const = 0;

 private:
  const CFTypeID type_;
  const bool constant_;
  mutable std::atomic<CFIndex> references_{1};
};

inline const Object* AsObject(CFTypeRef cf) {
  return static_cast<const Object*>(cf);
}

}  // namespace cf

#endif  // KD_PLATFORM_COREFOUNDATION_CF_OBJECT_H_
