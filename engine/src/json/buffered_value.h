// `BufferedValue`: a JSON value as the engine holds it while it reads one
// control frame. Objects keep their members in the order of the text, a
// repeated key as often as the text repeats it; numbers keep their kind.
//
// The values of one reading live in a `BufferedTape`: one flat array of
// nodes in document order, each container followed by its contents, plus a
// scratch area for strings whose escapes had to be decoded. Strings without
// escapes are not copied; they point into the text that was read. A
// `BufferedValue` is a small view (tape, index): it stays valid while the tape
// is neither cleared nor extended and, for unescaped strings, while the text
// that was read is alive and unchanged.
#ifndef KELVARINE_JSON_BUFFERED_VALUE_H_
#define KELVARINE_JSON_BUFFERED_VALUE_H_

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "json/kind.h"

namespace kelvarine::json {

// One node of a tape. For a container, `size` is its element or member count
// and `data` the index of the node after its last descendant; for a text,
// `size` is its length and `data` its offset (into the scratch area when
// `scratch` is set, else into the text that was read); otherwise `data`
// holds the boolean or the number's bits.
struct BufferedNode {
  ValueKind kind;
  NumberKind number;
  bool scratch;
  std::uint32_t size;
  std::uint64_t data;

  static BufferedNode null() { return {ValueKind::kNull, NumberKind::kUnsigned, false, 0, 0}; }
  static BufferedNode boolean(bool v) {
    return {ValueKind::kBoolean, NumberKind::kUnsigned, false, 0, v ? 1u : 0u};
  }
  static BufferedNode unsigned_number(std::uint64_t v) {
    return {ValueKind::kNumber, NumberKind::kUnsigned, false, 0, v};
  }
  static BufferedNode signed_number(std::int64_t v) {
    return {ValueKind::kNumber, NumberKind::kSigned, false, 0, static_cast<std::uint64_t>(v)};
  }
  static BufferedNode float_number(double v) {
    return {ValueKind::kNumber, NumberKind::kFloat, false, 0, std::bit_cast<std::uint64_t>(v)};
  }
  // A text that stands unescaped at [offset, offset + length) of the source.
  static BufferedNode source_text(std::size_t offset, std::size_t length) {
    return {ValueKind::kText, NumberKind::kUnsigned, false, static_cast<std::uint32_t>(length),
            offset};
  }
  // A decoded text at [offset, offset + length) of the scratch area.
  static BufferedNode scratch_text(std::size_t offset, std::size_t length) {
    return {ValueKind::kText, NumberKind::kUnsigned, true, static_cast<std::uint32_t>(length),
            offset};
  }
};

class BufferedTape {
 public:
  // Forgets every value and makes `source` the text that unescaped strings
  // point into. Keeps the storage for the next reading.
  void reset(std::string_view source) {
    count_ = 0;
    scratch_.clear();
    source_ = source;
  }

  std::uint32_t node_count() const { return count_; }
  const BufferedNode& node(std::uint32_t index) const { return nodes_[index]; }
  std::string_view text_of(const BufferedNode& n) const {
    const char* base = n.scratch ? scratch_.data() : source_.data();
    return std::string_view(base + n.data, n.size);
  }

  // Building, in document order.
  void add(const BufferedNode& node) {
    if (count_ == nodes_.size()) grow();
    nodes_[count_++] = node;
  }
  // Where decoded texts are built (see `BufferedNode::scratch_text`).
  std::string& scratch() { return scratch_; }
  // Opens an array or object; returns its index for `close`.
  std::uint32_t open(ValueKind kind) {
    add({kind, NumberKind::kUnsigned, false, 0, 0});
    return count_ - 1;
  }
  void close(std::uint32_t index, std::uint32_t count) {
    nodes_[index].size = count;
    nodes_[index].data = count_;
  }
  std::uint32_t next_sibling(std::uint32_t index) const {
    const BufferedNode& n = nodes_[index];
    return n.kind == ValueKind::kArray || n.kind == ValueKind::kObject
               ? static_cast<std::uint32_t>(n.data)
               : index + 1;
  }

 private:
  // Doubles the room for nodes; out of line, so that the callers of `add`
  // keep their registers for the common case.
  [[gnu::noinline]] void grow() { nodes_.resize(nodes_.empty() ? 64 : nodes_.size() * 2); }

  // The first `count_` nodes are the tape's; the others are room kept for the
  // next ones.
  std::vector<BufferedNode> nodes_;
  std::uint32_t count_ = 0;
  std::string scratch_;
  std::string_view source_;
};

class BufferedValue;
struct BufferedMember;
template <class Step>
class BufferedRange;
struct ElementStep;
struct MemberStep;

class BufferedValue {
 public:
  // A view of nothing, to be assigned before use.
  BufferedValue() = default;
  BufferedValue(const BufferedTape* tape, std::uint32_t index) : tape_(tape), index_(index) {}

  ValueKind kind() const { return node().kind; }
  bool is_null() const { return kind() == ValueKind::kNull; }
  bool is_text() const { return kind() == ValueKind::kText; }
  bool is_array() const { return kind() == ValueKind::kArray; }
  bool is_object() const { return kind() == ValueKind::kObject; }

  // Preconditions: the matching kind.
  bool as_bool() const { return node().data != 0; }
  NumberKind number_kind() const { return node().number; }
  std::uint64_t as_unsigned() const { return node().data; }
  std::int64_t as_signed() const { return static_cast<std::int64_t>(node().data); }
  double as_float() const { return std::bit_cast<double>(node().data); }
  std::string_view as_text() const { return tape_->text_of(node()); }
  // Element count of an array, member count of an object (repeats counted).
  std::size_t size() const { return node().size; }

  // The elements of an array, in order; precondition: an array.
  BufferedRange<ElementStep> elements() const;
  // The members of an object in text order, repeats included; precondition:
  // an object.
  BufferedRange<MemberStep> members() const;

  const BufferedTape* tape() const { return tape_; }
  std::uint32_t index() const { return index_; }

 private:
  const BufferedNode& node() const { return tape_->node(index_); }

  const BufferedTape* tape_ = nullptr;
  std::uint32_t index_ = 0;
};

struct BufferedMember {
  std::string_view key;
  BufferedValue value;
};

// How a range walks a container's contents: what stands at a node, and where
// the next item starts.
struct ElementStep {
  using Item = BufferedValue;
  static Item at(const BufferedTape* tape, std::uint32_t index) {
    return BufferedValue(tape, index);
  }
  static std::uint32_t next(const BufferedTape* tape, std::uint32_t index) {
    return tape->next_sibling(index);
  }
};

struct MemberStep {
  using Item = BufferedMember;
  static Item at(const BufferedTape* tape, std::uint32_t index) {
    return BufferedMember{tape->text_of(tape->node(index)), BufferedValue(tape, index + 1)};
  }
  static std::uint32_t next(const BufferedTape* tape, std::uint32_t index) {
    return tape->next_sibling(index + 1);
  }
};

template <class Step>
class BufferedRange {
 public:
  class iterator {
   public:
    using value_type = typename Step::Item;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const BufferedTape* tape, std::uint32_t index) : tape_(tape), index_(index) {}
    value_type operator*() const { return Step::at(tape_, index_); }
    iterator& operator++() {
      index_ = Step::next(tape_, index_);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    const BufferedTape* tape_ = nullptr;
    std::uint32_t index_ = 0;
  };

  BufferedRange(const BufferedTape* tape, std::uint32_t first, std::uint32_t end)
      : tape_(tape), first_(first), end_(end) {}
  iterator begin() const { return iterator(tape_, first_); }
  iterator end() const { return iterator(tape_, end_); }

 private:
  const BufferedTape* tape_;
  std::uint32_t first_;
  std::uint32_t end_;
};

inline BufferedRange<ElementStep> BufferedValue::elements() const {
  assert(is_array());
  return BufferedRange<ElementStep>(tape_, index_ + 1, static_cast<std::uint32_t>(node().data));
}

inline BufferedRange<MemberStep> BufferedValue::members() const {
  assert(is_object());
  return BufferedRange<MemberStep>(tape_, index_ + 1, static_cast<std::uint32_t>(node().data));
}

}  // namespace kelvarine::json

#endif  // KELVARINE_JSON_BUFFERED_VALUE_H_
