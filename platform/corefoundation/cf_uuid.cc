/*
 * Implements two kinds of UUID object, constants that are kept once per value in a process-wide
 * table and ordinary reference-counted ones, which compare equal when their bytes match.
 */
#include <CoreFoundation/CFUUID.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "cf_object.h"

struct __CFUUID final : cf::Object {
  __CFUUID(const CFUUIDBytes& uuid_bytes, bool constant)
      : Object(cf::kUUIDTypeID, constant), bytes(uuid_bytes) {}
  bool SameContents(const Object& other) const override {
    return std::memcmp(&bytes, &static_cast<const __CFUUID&>(other).bytes, sizeof bytes) == 0;
  }
  const CFUUIDBytes bytes;
};

namespace {

using Key = std::array<UInt8, sizeof(CFUUIDBytes)>;

// Constant UUIDs by their bytes; they live until the process ends.
struct ConstantTable {
  std::mutex mutex;
  std::map<Key, const __CFUUID*> uuids;
};

ConstantTable& Constants() {
  // Never deleted, so the table stays usable while other static objects are destroyed at exit. The
  // initialization runs once even if threads arrive together.
  static ConstantTable* table = new ConstantTable;
  return *table;
}

}  // namespace

extern "C" {

CFTypeID CFUUIDGetTypeID(void) {
  return cf::kUUIDTypeID;
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2,
                                         UInt8 byte3, UInt8 byte4, UInt8 byte5, UInt8 byte6,
                                         UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                         UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15) {
  const CFUUIDBytes bytes = {byte0, byte1, byte2,  byte3,  byte4,  byte5,  byte6,  byte7,
                             byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15};
  // std::map needs an ordering, which std::array provides byte by byte and the plain struct does
  // not.
  Key key;
  std::memcpy(key.data(), &bytes, key.size());
  ConstantTable& table = Constants();
  // Held across the search and the insertion, so threads asking for the same new bytes at once get
  // one object.
  std::lock_guard lock(table.mutex);
  auto found = table.uuids.find(key);
  if (found != table.uuids.end()) return found->second;
  try {
    const __CFUUID* uuid = new __CFUUID(bytes, true);
    table.uuids.emplace(key, uuid);
    return uuid;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  // Makes a new object even for bytes already in the table. The caller owns its one reference; a
  // failed allocation gives null.
  return new (std::nothrow) __CFUUID(bytes, false);
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  // Null gives sixteen zero bytes, which a caller cannot tell from a UUID made of zeros.
  if (uuid == nullptr) return CFUUIDBytes{};
  return uuid->bytes;
}

}  // extern "C"
