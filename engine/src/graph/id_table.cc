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

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ULL;
  h ^= h >> 32;
  return h;
}

}  // namespace

IdTable::IdTable(std::size_t expected) {
  if (expected > 0) rehash(capacity_for(expected));
}

std::uint64_t IdTable::hash(std::string_view key) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ key.size();
  const char* p = key.data();
  std::size_t n = key.size();
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h ^ word);
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = mix(h ^ word);
  }
  return mix(h);
}

std::size_t IdTable::slot_of(std::string_view key, std::uint64_t h) const {
  std::size_t i = static_cast<std::size_t>(h) & mask_;
  while (true) {
    const Slot& slot = slots_[i];
    if (slot.stamp != stamp_) return i;
    if (slot.size == key.size() && std::memcmp(slot.data, key.data(), key.size()) == 0) return i;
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
    std::string_view key(slot.data, slot.size);
    Slot& target = slots_[slot_of(key, hash(key))];
    target = slot;
    target.stamp = stamp_;
  }
}

bool IdTable::insert(std::string_view key, std::uint32_t value) {
  if (2 * (size_ + 1) > slots_.size()) rehash(capacity_for(size_ + 1));
  Slot& slot = slots_[slot_of(key, hash(key))];
  if (slot.stamp == stamp_) return false;
  slot.data = key.data();
  slot.size = static_cast<std::uint32_t>(key.size());
  slot.value = value;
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
