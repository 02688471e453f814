// Storage rules. A value that owns its storage (kHeap or kBlock) owns all of
// it down to the leaves: below a kHeap container nothing is kInTree. kInTree
// storage is only ever reached from the block root of its tree, so handing
// a value out of its place copies whatever of it is kInTree, and a kInTree
// or kBlock container that must grow is copied to the heap first.
#include "json/json_value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "json/buffered_value.h"

namespace kelvarine::json {
namespace {

using detail::Storage;

template <class T>
T* allocate(std::size_t n) {
  return n == 0 ? nullptr : static_cast<T*>(::operator new(n * sizeof(T)));
}

void deallocate(void* p) {
  ::operator delete(p);
}

// A heap copy of `text`'s bytes; null for an empty text.
const char* copy_bytes(std::string_view text) {
  if (text.empty()) return nullptr;
  char* bytes = allocate<char>(text.size());
  std::memcpy(bytes, text.data(), text.size());
  return bytes;
}

std::uint32_t grown(std::uint32_t capacity) {
  return capacity < 4 ? 4 : capacity * 2;
}

}  // namespace

// ---- JsonArray

JsonArray::JsonArray(const JsonArray& other) {
  copy_from(other);
}

JsonArray::JsonArray(JsonArray&& other) noexcept {
  steal(other);
}

JsonArray& JsonArray::operator=(const JsonArray& other) {
  if (this != &other) {
    JsonArray copy(other);
    release();
    steal(copy);
  }
  return *this;
}

JsonArray& JsonArray::operator=(JsonArray&& other) noexcept {
  if (this != &other) {
    JsonArray taken(std::move(other));
    release();
    steal(taken);
  }
  return *this;
}

JsonArray::~JsonArray() {
  release();
}

void JsonArray::release() {
  for (std::uint32_t i = 0; i < size_; ++i) data_[i].~JsonValue();
  if (storage_ != Storage::kInTree) deallocate(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  storage_ = Storage::kHeap;
}

void JsonArray::steal(JsonArray& other) {
  if (other.storage_ == Storage::kInTree) {
    copy_from(other);
    return;
  }
  hand_over(other);
}

void JsonArray::copy_from(const JsonArray& other) {
  data_ = allocate<JsonValue>(other.size_);
  for (std::uint32_t i = 0; i < other.size_; ++i) new (data_ + i) JsonValue(other.data_[i]);
  size_ = capacity_ = other.size_;
  storage_ = Storage::kHeap;
}

void JsonArray::push_back(JsonValue value) {
  if (storage_ != Storage::kHeap) {
    JsonArray copy(*this);
    release();
    steal(copy);
  }
  if (size_ == capacity_) {
    const std::uint32_t capacity = grown(capacity_);
    JsonValue* data = allocate<JsonValue>(capacity);
    for (std::uint32_t i = 0; i < size_; ++i) {
      new (data + i) JsonValue();
      data[i].relocate(data_[i]);
      data_[i].~JsonValue();
    }
    deallocate(data_);
    data_ = data;
    capacity_ = capacity;
  }
  new (data_ + size_) JsonValue();
  data_[size_].relocate(value);
  ++size_;
}

bool JsonArray::operator==(const JsonArray& other) const {
  return std::equal(begin(), end(), other.begin(), other.end());
}

// ---- JsonObject

JsonObject::JsonObject(const JsonObject& other) {
  copy_from(other);
}

JsonObject::JsonObject(JsonObject&& other) noexcept {
  steal(other);
}

JsonObject& JsonObject::operator=(const JsonObject& other) {
  if (this != &other) {
    JsonObject copy(other);
    release();
    steal(copy);
  }
  return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
  if (this != &other) {
    JsonObject taken(std::move(other));
    release();
    steal(taken);
  }
  return *this;
}

JsonObject::~JsonObject() {
  release();
}

void JsonObject::release() {
  for (std::uint32_t i = 0; i < size_; ++i) {
    if (storage_ == Storage::kHeap) deallocate(const_cast<char*>(data_[i].key.data()));
    data_[i].~JsonMember();
  }
  if (storage_ != Storage::kInTree) deallocate(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  storage_ = Storage::kHeap;
}

void JsonObject::steal(JsonObject& other) {
  if (other.storage_ == Storage::kInTree) {
    copy_from(other);
    return;
  }
  hand_over(other);
}

void JsonObject::copy_from(const JsonObject& other) {
  data_ = allocate<JsonMember>(other.size_);
  for (std::uint32_t i = 0; i < other.size_; ++i) {
    const JsonMember& m = other.data_[i];
    new (data_ + i) JsonMember{std::string_view(copy_bytes(m.key), m.key.size()), m.value};
  }
  size_ = capacity_ = other.size_;
  storage_ = Storage::kHeap;
}

std::size_t JsonObject::lower_bound(std::string_view key) const {
  const JsonMember* it = std::lower_bound(
      begin(), end(), key, [](const JsonMember& m, std::string_view k) { return m.key < k; });
  return static_cast<std::size_t>(it - begin());
}

const JsonValue* JsonObject::find(std::string_view key) const {
  const std::size_t at = lower_bound(key);
  return at < size_ && data_[at].key == key ? &data_[at].value : nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
  const std::size_t at = lower_bound(key);
  return at < size_ && data_[at].key == key ? &data_[at].value : nullptr;
}

void JsonObject::insert_or_assign(std::string_view key, JsonValue value) {
  const std::size_t at = lower_bound(key);
  if (at < size_ && data_[at].key == key) {
    data_[at].value = std::move(value);
    return;
  }
  if (storage_ != Storage::kHeap) {
    JsonObject copy(*this);
    release();
    steal(copy);
  }
  if (size_ == capacity_) {
    const std::uint32_t capacity = grown(capacity_);
    JsonMember* data = allocate<JsonMember>(capacity);
    for (std::uint32_t i = 0; i < size_; ++i) {
      new (data + i) JsonMember{data_[i].key, JsonValue()};
      data[i].value.relocate(data_[i].value);
      data_[i].~JsonMember();
    }
    deallocate(data_);
    data_ = data;
    capacity_ = capacity;
  }
  new (data_ + size_) JsonMember();
  for (std::size_t i = size_; i > at; --i) {
    data_[i].key = data_[i - 1].key;
    data_[i].value.relocate(data_[i - 1].value);
  }
  data_[at].key = std::string_view(copy_bytes(key), key.size());
  data_[at].value.relocate(value);
  ++size_;
}

bool JsonObject::operator==(const JsonObject& other) const {
  return std::equal(begin(), end(), other.begin(), other.end());
}

// ---- JsonValue

JsonValue::JsonValue(std::string_view text) : kind_(ValueKind::kText) {
  text_ = Text{copy_bytes(text), static_cast<std::uint32_t>(text.size()), Storage::kHeap};
}

JsonValue::JsonValue(JsonArray elements) : kind_(ValueKind::kArray) {
  new (&array_) JsonArray(std::move(elements));
}

JsonValue::JsonValue(JsonObject members) : kind_(ValueKind::kObject) {
  new (&object_) JsonObject(std::move(members));
}

JsonValue JsonValue::from_float(double n) {
  return number(NumberKind::kFloat, std::bit_cast<std::uint64_t>(n));
}

double JsonValue::as_float() const {
  assert(is_number() && number_ == NumberKind::kFloat);
  return std::bit_cast<double>(number_bits_);
}

JsonValue::JsonValue(const JsonValue& other) {
  copy_from(other);
}

JsonValue::JsonValue(JsonValue&& other) noexcept {
  take(other);
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    JsonValue copy(other);
    release();
    relocate(copy);
  }
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    JsonValue taken(std::move(other));
    release();
    relocate(taken);
  }
  return *this;
}

void JsonValue::release() {
  switch (kind_) {
    case ValueKind::kText:
      if (text_.storage == Storage::kHeap) deallocate(const_cast<char*>(text_.data));
      break;
    case ValueKind::kArray:
      array_.~JsonArray();
      break;
    case ValueKind::kObject:
      object_.~JsonObject();
      break;
    default:
      break;
  }
  kind_ = ValueKind::kNull;
  number_ = NumberKind::kUnsigned;
  number_bits_ = 0;
}

void JsonValue::take(JsonValue& other) {
  if (other.kind_ == ValueKind::kText && other.text_.storage == Storage::kInTree) {
    copy_from(other);
    other.release();
    return;
  }
  const bool copies =
      (other.kind_ == ValueKind::kArray && other.array_.storage_ == Storage::kInTree) ||
      (other.kind_ == ValueKind::kObject && other.object_.storage_ == Storage::kInTree);
  if (copies) {
    copy_from(other);
    other.release();
    return;
  }
  relocate(other);
}

void JsonValue::copy_from(const JsonValue& other) {
  kind_ = other.kind_;
  number_ = other.number_;
  switch (other.kind_) {
    case ValueKind::kText:
      text_ = Text{copy_bytes(other.as_text()), other.text_.size, Storage::kHeap};
      break;
    case ValueKind::kArray:
      new (&array_) JsonArray(other.array_);
      break;
    case ValueKind::kObject:
      new (&object_) JsonObject(other.object_);
      break;
    default:
      number_bits_ = other.number_bits_;
      break;
  }
}

void JsonValue::relocate(JsonValue& other) {
  kind_ = other.kind_;
  number_ = other.number_;
  switch (other.kind_) {
    case ValueKind::kText:
      text_ = other.text_;
      other.text_.storage = Storage::kInTree;  // nothing left to free
      break;
    case ValueKind::kArray:
      new (&array_) JsonArray();
      array_.hand_over(other.array_);
      break;
    case ValueKind::kObject:
      new (&object_) JsonObject();
      object_.hand_over(other.object_);
      break;
    default:
      number_bits_ = other.number_bits_;
      break;
  }
  other.release();
}

bool JsonValue::operator==(const JsonValue& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case ValueKind::kNull:
      return true;
    case ValueKind::kBoolean:
      return number_bits_ == other.number_bits_;
    case ValueKind::kNumber:
      return number_ == other.number_ && number_bits_ == other.number_bits_;
    case ValueKind::kText:
      return as_text() == other.as_text();
    case ValueKind::kArray:
      return array_ == other.array_;
    case ValueKind::kObject:
      return object_ == other.object_;
  }
  return false;
}

// ---- Building from a tape

// Builds a tree from a tape in one pass, each value constructed in its final
// place in one block: first the element and member arrays of every
// container (the root's at the start, so that freeing the root frees the
// block), then the bytes of every text and key. An object's members are
// ordered before any of them is built: its keys are sorted by (key, position
// in the text), so that the last of equal keys ends each run and is the one
// kept.
class JsonTreeBuilder {
 public:
  explicit JsonTreeBuilder(const BufferedTape& tape) : tape_(tape) {}

  JsonValue build_root(std::uint32_t index) {
    JsonValue out;
    const BufferedNode& root = tape_.node(index);
    if (root.kind == ValueKind::kText) return JsonValue(tape_.text_of(root));
    if (root.kind != ValueKind::kArray && root.kind != ValueKind::kObject) {
      build(out, index);
      return out;
    }
    if (root.size == 0) {
      if (root.kind == ValueKind::kArray) return JsonValue(JsonArray());
      return JsonValue(JsonObject());
    }
    std::size_t containers = 0;
    std::size_t bytes = 0;
    const std::uint32_t end = tape_.next_sibling(index);
    for (std::uint32_t i = index; i < end; ++i) {
      const BufferedNode& node = tape_.node(i);
      if (node.kind == ValueKind::kArray) containers += node.size * sizeof(JsonValue);
      if (node.kind == ValueKind::kObject) containers += node.size * sizeof(JsonMember);
      if (node.kind == ValueKind::kText) bytes += node.size;
    }
    static_assert(alignof(JsonValue) <= alignof(std::max_align_t) &&
                  sizeof(JsonValue) % alignof(JsonMember) == 0 &&
                  sizeof(JsonMember) % alignof(JsonValue) == 0);
    char* block = allocate<char>(containers + bytes);
    next_container_ = block;
    next_byte_ = block + containers;
    build(out, index);
    // The root's storage opens the block.
    if (out.kind_ == ValueKind::kArray) {
      out.array_.storage_ = Storage::kBlock;
    } else {
      out.object_.storage_ = Storage::kBlock;
    }
    return out;
  }

 private:
  struct Key {
    std::uint64_t prefix;  // the first 8 bytes, zero-padded, as a big-endian number
    std::string_view text;
    std::uint32_t node;  // the key's node; its value is the next one
  };

  static std::uint64_t prefix_of(std::string_view text) {
    std::uint64_t prefix = 0;
    if (text.empty()) return 0;
    if (text.size() >= 8) {
      std::memcpy(&prefix, text.data(), 8);
      if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
      return prefix;
    }
    const char* p = text.data();
    const std::size_t n = text.size();
    auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    if (n < 4) {
      prefix = byte(0) << 56;
      if (n >= 2) prefix |= byte(1) << 48;
      if (n == 3) prefix |= byte(2) << 40;
      return prefix;
    }
    // The first four bytes, then the rest taken from the last four.
    std::uint32_t head;
    std::uint32_t last;
    std::memcpy(&head, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    if constexpr (std::endian::native == std::endian::little) {
      head = __builtin_bswap32(head);
      last = __builtin_bswap32(last);
    }
    const std::uint64_t tail = last & ((std::uint64_t{1} << (8 * (n - 4))) - 1);
    return std::uint64_t{head} << 32 | tail << (8 * (8 - n));
  }

  // Byte order of keys, then text order. Equal prefixes leave it to the
  // whole keys (a zero byte and the padding look alike there).
  static bool less(const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int order = a.text.compare(b.text);
    return order < 0 || (order == 0 && a.node < b.node);
  }

  static bool same_key(const Key& a, const Key& b) {
    return a.prefix == b.prefix && a.text == b.text;
  }

  template <class T>
  T* take_containers(std::size_t n) {
    T* p = reinterpret_cast<T*>(next_container_);
    next_container_ += n * sizeof(T);
    return p;
  }

  std::string_view take_text(std::string_view text) {
    char* p = next_byte_;
    const std::size_t n = text.size();
    const char* from = text.data();
    if (n >= 8 && n <= 16) {
      // Two overlapping words cover most keys and ids without a call.
      std::memcpy(p, from, 8);
      std::memcpy(p + n - 8, from + n - 8, 8);
    } else if (n > 0) {
      std::memcpy(p, from, n);
    }
    next_byte_ += n;
    return std::string_view(p, n);
  }

  // Builds the value at `index` into `out`, which is null.
  void build(JsonValue& out, std::uint32_t index) {
    const BufferedNode& node = tape_.node(index);
    out.kind_ = node.kind;
    switch (node.kind) {
      case ValueKind::kNull:
        return;
      case ValueKind::kBoolean:
      case ValueKind::kNumber:
        out.number_ = node.number;
        out.number_bits_ = node.data;
        return;
      case ValueKind::kText: {
        const std::string_view text = take_text(tape_.text_of(node));
        out.text_ = JsonValue::Text{text.data(), node.size, Storage::kInTree};
        return;
      }
      case ValueKind::kArray: {
        new (&out.array_) JsonArray();
        JsonArray& elements = out.array_;
        elements.data_ = take_containers<JsonValue>(node.size);
        elements.size_ = elements.capacity_ = node.size;
        elements.storage_ = Storage::kInTree;
        std::uint32_t child = index + 1;
        for (std::uint32_t i = 0; i < node.size; ++i) {
          new (elements.data_ + i) JsonValue();
          build(elements.data_[i], child);
          child = tape_.next_sibling(child);
        }
        return;
      }
      case ValueKind::kObject:
        new (&out.object_) JsonObject();
        build_object(out.object_, index);
        return;
    }
  }

  void build_object(JsonObject& object, std::uint32_t index) {
    const std::uint32_t count = tape_.node(index).size;
    if (build_ordered_object(object, index, count)) return;
    // The keys of this object sit at [base, base + count) of `keys_`; nested
    // objects use the room above while their values are built.
    const std::size_t base = keys_.size();
    std::uint32_t child = index + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string_view key = tape_.text_of(tape_.node(child));
      keys_.push_back(Key{prefix_of(key), key, child});
      child = tape_.next_sibling(child + 1);
    }
    const auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
    if (count <= 16) {
      for (auto i = first + 1; i < keys_.end(); ++i) {
        const Key moving = *i;
        auto j = i;
        for (; j != first && less(moving, *(j - 1)); --j) *j = *(j - 1);
        *j = moving;
      }
    } else {
      std::sort(first, keys_.end(), less);
    }
    std::size_t unique = 0;
    for (std::size_t i = base; i < keys_.size(); ++i) {
      if (i + 1 == keys_.size() || !same_key(keys_[i + 1], keys_[i])) {
        keys_[base + unique++] = keys_[i];
      }
    }
    keys_.resize(base + unique);
    object.data_ = take_containers<JsonMember>(unique);
    object.size_ = object.capacity_ = static_cast<std::uint32_t>(unique);
    object.storage_ = Storage::kInTree;
    for (std::size_t i = 0; i < unique; ++i) {
      const Key key = keys_[base + i];
      JsonMember* member = new (object.data_ + i) JsonMember{take_text(key.text), JsonValue()};
      build(member->value, key.node + 1);
    }
    keys_.resize(base);
  }

  // The common case of keys written in ascending order, each once (told by
  // their prefixes alone): members built straight from the tape. False,
  // having built nothing, for any other object.
  bool build_ordered_object(JsonObject& object, std::uint32_t index, std::uint32_t count) {
    std::uint32_t child = index + 1;
    std::uint64_t previous = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t prefix = prefix_of(tape_.text_of(tape_.node(child)));
      if (i > 0 && prefix <= previous) return false;
      previous = prefix;
      child = tape_.next_sibling(child + 1);
    }
    object.data_ = take_containers<JsonMember>(count);
    object.size_ = object.capacity_ = count;
    object.storage_ = Storage::kInTree;
    child = index + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
      JsonMember* member = new (object.data_ + i)
          JsonMember{take_text(tape_.text_of(tape_.node(child))), JsonValue()};
      build(member->value, child + 1);
      child = tape_.next_sibling(child + 1);
    }
    return true;
  }

  const BufferedTape& tape_;
  char* next_container_ = nullptr;
  char* next_byte_ = nullptr;
  std::vector<Key> keys_;
};

JsonValue to_json_value(const BufferedValue& value) {
  return JsonTreeBuilder(*value.tape()).build_root(value.index());
}

}  // namespace kelvarine::json
