#include "graph/id_table.h"

#include <bit>
#include <cstring>

namespace kelvarine::graph {
namespace {

constexpr std::size_t kMinCapacity = 8;

// Room for `keys` keys at a load of at most one half.
std::size_t capacity_for(std::size_t keys) {
  return std::bit_ceil(keys < kMinCapacity / 2 ? kMinCapacity : 2 * keys);
}

constexpr std::uint64_t kMultiplier = 0xd6e8feb86659fd93ULL;

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= kMultiplier;
  h ^= h >> 32;
  return h;
}

std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

std::uint32_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Byte equality of two texts of the same length `n`, without a library call
// for the short texts that identifiers are.
bool same_bytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      if (load8(a + i) != load8(b + i)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

IdTable::IdTable(std::size_t expected) {
  if (expected > 0) rehash(capacity_for(expected));
}

std::uint64_t IdTable::hash(std::string_view key) {
  const char* p = key.data();
  const std::size_t n = key.size();
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) h = (h ^ load8(p + i)) * kMultiplier;
    // The last word may overlap the one before it.
    h ^= load8(p + n - 8);
  } else if (n >= 4) {
    h ^= (std::uint64_t{load4(p)} << 32) | load4(p + n - 4);
  } else if (n > 0) {
    h ^= (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
         (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
         static_cast<unsigned char>(p[n - 1]);
  }
  return mix(h);
}

std::size_t IdTable::slot_of(std::string_view key, std::uint64_t h) const {
  std::size_t i = static_cast<std::size_t>(h) & mask_;
  while (true) {
    const Slot& slot = slots_[i];
    if (slot.stamp != stamp_) return i;
    if (slot.hash == h && slot.size == key.size() &&
        same_bytes(slot.data, key.data(), key.size())) {
      return i;
    }
    i = (i + 1) & mask_;
  }
}

void IdTable::rehash(std::size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  std::uint32_t old_stamp = stamp_;
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  stamp_ = 1;
  for (const Slot& slot : old) {
    if (slot.stamp != old_stamp) continue;
    Slot& target = slots_[slot_of(std::string_view(slot.data, slot.size), slot.hash)];
    target = slot;
    target.stamp = stamp_;
  }
}

bool IdTable::insert(std::string_view key, std::uint32_t value) {
  if (2 * (size_ + 1) > slots_.size()) rehash(capacity_for(size_ + 1));
  const std::uint64_t h = hash(key);
  Slot& slot = slots_[slot_of(key, h)];
  if (slot.stamp == stamp_) return false;
  slot.data = key.data();
  slot.size = static_cast<std::uint32_t>(key.size());
  slot.value = value;
  slot.hash = h;
  slot.stamp = stamp_;
  ++size_;
  return true;
}

std::optional<std::uint32_t> IdTable::find(std::string_view key) const {
  if (size_ == 0) return std::nullopt;
  const Slot& slot = slots_[slot_of(key, hash(key))];
  if (slot.stamp != stamp_) return std::nullopt;
  return slot.value;
}

void IdTable::clear() {
  size_ = 0;
  if (++stamp_ == 0) {
    // The stamps have wrapped: mark every slot free the slow way, once.
    for (Slot& slot : slots_) slot.stamp = 0;
    stamp_ = 1;
  }
}

}  // namespace kelvarine::graph
