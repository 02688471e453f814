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

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_ID_TABLE_H_
