// A hashed table from identifier text to a small number, for the sets and
// lookups of graph validation.
//
// Keys are views: the table never copies or owns the text, so every key must
// outlive the table. Open addressing keeps all slots in one array; a table
// made with room for n keys takes n insertions without allocating again.
// `clear` is constant time, so one table can serve as a fresh empty set for
// each of many small lists.
#ifndef KELVARINE_GRAPH_ID_TABLE_H_
#define KELVARINE_GRAPH_ID_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvarine::graph {

class IdTable {
 public:
  // Room for `expected` keys before the table grows; 0 allocates nothing
  // until the first insertion.
  explicit IdTable(std::size_t expected = 0);

  // Adds `key` with `value`; false, changing nothing, when `key` is present.
  bool insert(std::string_view key, std::uint32_t value = 0);
  std::optional<std::uint32_t> find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key).has_value(); }
  std::size_t size() const { return size_; }
  void clear();

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t value = 0;
    std::uint32_t stamp = 0;  // the slot is in use when it equals stamp_
  };

  static std::uint64_t hash(std::string_view key);
  void rehash(std::size_t capacity);
  std::size_t slot_of(std::string_view key, std::uint64_t h) const;

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  std::uint32_t stamp_ = 1;
};

// Lookups are inline: validation makes one for each end of every edge.
namespace id_table_detail {

constexpr std::uint64_t kMultiplier = 0xd6e8feb86659fd93ULL;

inline std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= kMultiplier;
  h ^= h >> 32;
  return h;
}

inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

inline std::uint32_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Byte equality of two texts of the same length `n`, without a library call
// for the short texts that identifiers are.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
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

}  // namespace id_table_detail

// Whether two texts are equal, compared without a library call: for the
// short names and identifiers of a graph.
inline bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && id_table_detail::same_bytes(a.data(), b.data(), a.size());
}

inline std::uint64_t IdTable::hash(std::string_view key) {
  const char* p = key.data();
  const std::size_t n = key.size();
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      h = (h ^ id_table_detail::load8(p + i)) * id_table_detail::kMultiplier;
    }
    // The last word may overlap the one before it.
    h ^= id_table_detail::load8(p + n - 8);
  } else if (n >= 4) {
    h ^= (std::uint64_t{id_table_detail::load4(p)} << 32) | id_table_detail::load4(p + n - 4);
  } else if (n > 0) {
    h ^= (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
         (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
         static_cast<unsigned char>(p[n - 1]);
  }
  return id_table_detail::mix(h);
}

inline std::size_t IdTable::slot_of(std::string_view key, std::uint64_t h) const {
  std::size_t i = static_cast<std::size_t>(h) & mask_;
  while (true) {
    const Slot& slot = slots_[i];
    if (slot.stamp != stamp_) return i;
    if (slot.hash == h && slot.size == key.size() &&
        id_table_detail::same_bytes(slot.data, key.data(), key.size())) {
      return i;
    }
    i = (i + 1) & mask_;
  }
}

inline std::optional<std::uint32_t> IdTable::find(std::string_view key) const {
  if (size_ == 0) return std::nullopt;
  const Slot& slot = slots_[slot_of(key, hash(key))];
  if (slot.stamp != stamp_) return std::nullopt;
  return slot.value;
}

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_ID_TABLE_H_
