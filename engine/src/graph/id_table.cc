#include "graph/id_table.h"

#include <bit>
#include <utility>

namespace kelvarine::graph {
namespace {

constexpr std::size_t kMinCapacity = 8;

// Room for `keys` keys at a load of at most one half.
std::size_t capacity_for(std::size_t keys) {
  return std::bit_ceil(keys < kMinCapacity / 2 ? kMinCapacity : 2 * keys);
}

}  // namespace

IdTable::IdTable(std::size_t expected) {
  if (expected > 0) rehash(capacity_for(expected));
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

void IdTable::clear() {
  size_ = 0;
  if (++stamp_ == 0) {
    // The stamps have wrapped: mark every slot free the slow way, once.
    for (Slot& slot : slots_) slot.stamp = 0;
    stamp_ = 1;
  }
}

}  // namespace kelvarine::graph
